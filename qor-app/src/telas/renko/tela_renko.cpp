/*
 * Draws one frame of the renko screen from the state in `EstadoRenko`. `tela` starts the first
 * build if needed, then applies pending messages and follows the tape before any widget is drawn,
 * so the rows and the chart work on updated state. The settings row edits that state in place; the
 * status row picks its text by the alternative held in `situacao`. `grafico` joins the finished
 * bricks with the forming one and keeps a view for each brick height in `vistas`, which is how a
 * vertical drag lasts from one frame to the next.
 */
#include "telas/renko/tela_renko.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "ui/localizador.hpp"
#include "fmt.hpp"
#include "telas/desenho_do_grafico.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "telas/renko/regras_do_renko.hpp"
#include "ui/campo_numerico.hpp"
#include "ui/grafico.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::renko {
namespace {

namespace rk = app::renko;
using Situacao = rk::SituacaoMontagem;

// Limits handed to the two numeric fields of the settings row, height in points and history in
// days. The lower ones stay above zero, since a brick of height zero would have no extent.
constexpr double kPassoMinimo = 0.01;
constexpr double kPassoMaximo = 100000.0;
constexpr std::uint32_t kDiasMinimo = 1;
constexpr std::uint32_t kDiasMaximo = 120;

// With alpha 0xFF premultiplying leaves the channels as written; the call starts to matter once a
// lower alpha is used.
const ui::Cor kVerde = ui::premultiplicar(0x4C, 0xAF, 0x50, 0xFF);
const ui::Cor kErro = ui::premultiplicar(0xE6, 0x67, 0x67, 0xFF);

void texto(std::string_view t, ui::Cor c, bool negrito = false) { ui::rotulo(t, 14.0f, negrito, c); }

// Tests the last item submitted to ImGui, so the call has to follow the widget it explains before
// another one is drawn.
void dica(std::string_view t) {
    if (ImGui::IsItemHovered()) ui::dica(t);
}

void linha_de_ajustes(rk::EstadoRenko& e, const std::filesystem::path& pasta) {
    // Read once, before the widgets: a click on "Montar" that changes the situation reaches the
    // button's disabled state in the next frame.
    const bool montando = std::holds_alternative<Situacao::Montando>(e.situacao.valor);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Tijolo");
    ImGui::SameLine();
    ui::FormaDoNumero passo;
    passo.minimo = kPassoMinimo;
    passo.maximo = kPassoMaximo;
    passo.casas_minimas = 0;
    passo.sufixo = " pts";
    passo.arrasto = 1.0f;
    ui::campo_numerico("renko_passo", e.passo, passo, ui::pt(110.0f));
    marcar_item("renko_passo");
    dica("Em pontos, não em porcentagem: é assim que a plataforma trabalha. O 7R de BTC/USD é 60.");
    ImGui::SameLine(0.0f, ui::pt(8.0f));
    ImGui::TextUnformatted("Reversão");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ui::pt(150.0f));
    // Any value other than 2 shows as one brick, here and in the list below, but the state keeps
    // its value until the user picks an entry.
    const char* escolhida = e.reversao == 2 ? "2 tijolos (Nelogica)" : "1 tijolo (simples)";
    if (ImGui::BeginCombo("##renko_reversao", escolhida)) {
        if (ImGui::Selectable("2 tijolos (Nelogica)", e.reversao == 2)) e.reversao = 2;
        if (ImGui::Selectable("1 tijolo (simples)", e.reversao != 2)) e.reversao = 1;
        ImGui::EndCombo();
    }
    ImGui::SameLine(0.0f, ui::pt(8.0f));
    ImGui::TextUnformatted("Histórico");
    ImGui::SameLine();
    ui::FormaDoNumero dias;
    dias.minimo = kDiasMinimo;
    dias.maximo = kDiasMaximo;
    // Chosen from the value before this frame's edit, so going from 1 to 2 shows the plural one
    // frame later.
    dias.sufixo = e.dias == 1 ? " dia" : " dias";
    dias.arrasto = 1.0f;
    ui::campo_inteiro("renko_dias", e.dias, dias, ui::pt(90.0f));
    marcar_item("renko_dias");
    dica("Cada dia é um ZIP do acervo da Binance, dezenas de MB.");
    ImGui::SameLine(0.0f, ui::pt(12.0f));
    // Keeps a click from starting a second build over a running one. The flag goes in as an
    // argument, so Begin and End run in each frame and ImGui's disabled stack stays balanced.
    ImGui::BeginDisabled(montando);
    if (ImGui::Button("Montar")) rk::iniciar_montagem(e, pasta);
    marcar_item("renko Montar");
    ImGui::EndDisabled();
    // Looks at the situation again instead of reusing an earlier reading, because "Montar" just
    // above may have replaced it in this same frame.
    if (std::holds_alternative<Situacao::AoVivo>(e.situacao.valor)) {
        ImGui::SameLine();
        if (ImGui::Button("Parar")) rk::parar(e);
        marcar_item("renko Parar");
    }
}

// Belongs between two items of one row: the SameLine on each side joins the dot to the item before
// it and to the one drawn next.
void separador_fraco(ui::Cor fraco) {
    ImGui::SameLine();
    texto("·", fraco);
    ImGui::SameLine();
}

void linha_de_status(const rk::EstadoRenko& e, ui::Cor fraco) {
    // The branches are chosen at compile time for each alternative. The last `else` takes whatever
    // the tests above leave, so a new alternative in the variant lands there and compiles only if
    // it has a `texto` member.
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Situacao::NaoMontada>) {
                texto("Série não montada.", fraco);
            } else if constexpr (std::is_same_v<T, Situacao::Montando>) {
                ui::girador(fraco);
                ImGui::SameLine();
                ImGui::TextUnformatted(texto_montando(s.tijolos, s.dia).c_str());
            } else if constexpr (std::is_same_v<T, Situacao::AoVivo>) {
                bool primeiro = true;
                if (auto f = s.fita.tijolo_em_formacao()) {
                    texto(core::formatar_numero(f->fecha, 1), ui::estado_da_ui().paleta[33], true);
                    dica("Último negócio da fita.");
                    separador_fraco(fraco);
                    primeiro = false;
                }
                // Without a forming brick there is no price in front, so the count opens the row
                // and has to set the text baseline itself.
                if (primeiro) ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(texto_de_tijolos(e.tijolos->size()).c_str());
                if (const std::size_t de_candle = tijolos_de_candle(*e.tijolos); de_candle > 0) {
                    separador_fraco(fraco);
                    texto(core::formatar_numero(double(de_candle), 0) + " de candle", fraco);
                    dica("O acervo da fita só tem dias fechados. Daí até a abertura da fita ao vivo o trecho foi "
                         "remendado com candle de 1 minuto, que não diz a ordem dos preços dentro do minuto. Serve "
                         "para o gráfico não ter buraco; não serve para conta de setup.");
                }
                // One copy taken for the whole row, so the discard count, the full flag, the live
                // flag and the error all come from the same reading of the tape.
                const data::fita::SituacaoFita fita = s.fita.situacao();
                // Adds the discards counted in the state to those counted by the tape: 3 and 2
                // show as a single note of 5, and a sum of 0 shows nothing.
                if (const std::uint64_t fora = e.descartados + fita.descartados; fora > 0) {
                    separador_fraco(fraco);
                    texto(texto_descartados(fora), fraco);
                    dica(kDicaDescartados);
                }
                // Tested apart from `vivo`, so a full series can show this warning next to "fita
                // ao vivo".
                if (fita.cheia) {
                    separador_fraco(fraco);
                    texto("série cheia", kErro);
                    dica("A " + rk::texto_serie_cheia(e.dias) + ". Nenhum tijolo novo entra nesta série.");
                }
                separador_fraco(fraco);
                if (fita.vivo) {
                    texto("fita ao vivo", kVerde);
                    dica("Entre o fim do último dia do acervo e a abertura da fita ao vivo fica um buraco de até um "
                         "dia: o tijolo que emenda os dois pedaços é fabricado.");
                    ImGui::SameLine();
                    texto(texto_de_negocios(fita.negocios), fraco);
                } else {
                    texto("fita desligada", fraco);
                }
                // Outside the branch above, so an error text shows whether or not the tape is
                // live.
                if (fita.erro) {
                    ImGui::SameLine();
                    texto(*fita.erro, fraco);
                }
            } else {
                texto("Falhou: " + s.texto, kErro);
            }
        },
        e.situacao.valor);
}

// Computes the vertical range twice: once before the chart exists, to seed its initial limits, and
// again when `g` can tell which window and drag this frame has. Each brick sits at x equal to its
// index, so a window from 10 to 20 covers the bricks with those indexes. Needs at least one
// finished brick, which `tela` checks.
void grafico(rk::EstadoRenko& e, VistasDoRenko& vistas, ui::Cor sobe, ui::Cor desce) {
    const std::vector<data::Tijolo>& feitos = *e.tijolos;
    std::optional<data::Tijolo> formando;
    if (const auto* vivo = std::get_if<Situacao::AoVivo>(&e.situacao.valor)) formando = vivo->fita.tijolo_em_formacao();
    std::vector<data::Tijolo> todos;
    todos.reserve(feitos.size() + 1);
    todos.assign(feitos.begin(), feitos.end());
    // The forming brick goes last: with 500 finished ones it gets index 500 and `n` becomes 501.
    // The copy leaves the finished series untouched.
    if (formando) todos.push_back(*formando);
    const std::size_t n = todos.size();

    // Keyed by the exact bits of the height, so 60 and 60.5 have separate views. The first visit
    // to a height creates a default view.
    VistaDoRenko& vista = vistas[std::bit_cast<std::uint64_t>(e.passo)];
    const JanelaDoQuadro quadro = janela_do_quadro(vista, n);
    // Stored after `janela_do_quadro`, so that call still receives the view with the previous
    // frame's count next to the new `n`.
    vista.n = n;
    const FaixaVertical faixa = faixa_vertical(todos, quadro.janela, e.passo, vista.desloc);  // the first frame's

    std::vector<DataHora> fins;
    fins.reserve(n);
    for (const auto& t : todos) fins.push_back(t.fim);
    ui::OpcoesDoGrafico o;
    // Dividing by `ui::pt(1)` turns pixels into scale-free units: 1000 pixels at 2 pixels per unit
    // give 500. The floors keep the chart at 200 by 280 in a tiny window.
    o.tamanho = {std::max(ImGui::GetContentRegionAvail().x / ui::pt(1.0f), 200.0f),
                 std::max(ImGui::GetContentRegionAvail().y / ui::pt(1.0f), 280.0f)};
    const Faixa inicial = janela_inicial(n);
    o.iniciais = {inicial.first, inicial.second, faixa.minimo, faixa.maximo};
    if (quadro.impor) o.x_imposto = quadro.janela;
    // The label functions hold `fins`, and the pointer one also `balao`, by reference; both are
    // declared outside the block where `g` lives so that they outlast it.
    o.rotulo_x = [&fins](double v) { return formatar_hora_do_tijolo(fins, v); };
    o.rotulo_y = [](double v) { return core::formatar_numero(v, 1); };
    // A brick's own balloon says more than the pointer's label, and the two would overlap.
    std::optional<std::string> balao;
    o.rotulo_do_ponteiro = [&fins, &balao](std::string_view nome, ui::PontoDoGrafico p) {
        return balao && !balao->empty() ? std::string() : rotulo_do_ponto_do_renko(fins, nome, p);
    };
    {
        // Carries the same bits that key `vistas`, so changing the height switches the chart's
        // identity and the stored view together.
        const std::string id = fmt::format("renko##{:016x}", std::bit_cast<std::uint64_t>(e.passo));
        ui::Grafico g(id.c_str(), o);
        // The range the chart will show this frame: the imposed one, else where the user left it.
        const Faixa janela = quadro.impor ? quadro.janela : Faixa{g.limites().x_min, g.limites().x_max};
        // A vertical drag of this frame moved the middle away from where the last frame put it: that
        // becomes a lasting offset.
        double desloc = vista.desloc;
        // If the last frame put the middle at 61000 and the limits now run from 60900 to 61300,
        // the middle is 61100 and the offset grows by 100. The first frame has no stored middle
        // and adds nothing.
        if (vista.centro_mostrado) desloc += (g.limites().y_min + g.limites().y_max) / 2.0 - *vista.centro_mostrado;
        // A NaN or an infinity saved in the view would spoil the sum in each later frame, so the
        // offset falls back to zero.
        if (!std::isfinite(desloc)) desloc = 0.0;
        const FaixaVertical y = faixa_vertical(todos, janela, e.passo, desloc);
        const auto [a, b] = tijolos_desenhados(n, janela);
        std::vector<ui::CaixaDoGrafico> caixas;
        caixas.reserve(b - a);
        // `b` is excluded: 10 and 20 draw the bricks 10 to 19. Boxes are built for this stretch
        // alone, not for the whole series.
        for (std::size_t i = a; i < b; ++i) {
            const data::Tijolo& t = todos[i];
            const bool em_formacao = formando && i + 1 == n;
            const ui::Cor c = t.subiu ? sobe : desce;
            ui::CaixaDoGrafico k;
            k.x = double(i);
            k.minimo = t.baixo;
            k.maximo = t.alto;
            // A falling brick closes below its opening, so the two are sorted: opening at 120 and
            // closing at 60 gives a body from 60 to 120.
            k.q1 = std::min(t.abre, t.fecha);
            k.q3 = std::max(t.abre, t.fecha);
            // A brick has no median, so the field holds no number.
            k.mediana = std::nan("");
            k.largura = 0.82;
            k.contorno = c;
            // The forming brick gets the default colour as its fill and keeps its outline, which
            // tells it from the finished ones.
            k.preenchimento = em_formacao ? ui::Cor{} : c;
            k.nome = rotulo_do_tijolo(t, em_formacao);
            caixas.push_back(std::move(k));
        }
        desenhar_grafico_renko(g, caixas, y.minimo, y.maximo, quadro.impor ? std::optional(quadro.janela) : std::nullopt,
                               balao);
        vista.janela = Faixa{g.limites().x_min, g.limites().x_max};
        vista.desloc = desloc;
        // Keeps the middle this frame asked for as the base of the next subtraction. It must be
        // saved together with `desloc`, or the same drag would be added again in the next frame.
        vista.centro_mostrado = (y.minimo + y.maximo) / 2.0;
    }
    // `balao` is filled while the chart is drawn, so it is tested after that block has ended.
    if (balao && !balao->empty()) ui::balao_do_ponteiro("balao_tijolo", *balao);
}

}  // namespace

void tela(rk::EstadoRenko& e, VistasDoRenko& vistas, const std::filesystem::path& pasta, ui::Cor sobe,
          ui::Cor desce, ui::PedidosDeRepintura* repintura) {
    if (!e.iniciado) rk::iniciar_montagem(e, pasta);
    rk::drenar_mensagens(e);
    rk::acompanhar_fita(e);
    // Evaluated after the messages and the tape were handled, so a build that has just ended or
    // failed counts with its new situation.
    const bool ativo = std::holds_alternative<Situacao::Montando>(e.situacao.valor) ||
                       std::holds_alternative<Situacao::AoVivo>(e.situacao.valor);
    // Progress and new bricks arrive without user input, so the next frame has to be asked for. A
    // null `repintura` skips the request.
    if (ativo && repintura) repintura->repintar_depois(std::chrono::milliseconds(500));

    const ui::Cor fraco = ui::estado_da_ui().paleta[34];
    linha_de_ajustes(e, pasta);
    linha_de_status(e, fraco);
    ImGui::Separator();
    // Looks at finished bricks alone, so a series that has just a forming one still shows the
    // invitation instead of the chart.
    if (e.tijolos->empty()) {
        ImGui::Dummy({0.0f, ui::pt(24.0f)});
        ui::rotulo_centrado("Sem tijolos. Escolha o passo e monte a série.", 14.0f, false, fraco);
        return;
    }
    grafico(e, vistas, sobe, desce);
}

}  // namespace qor::app::telas::renko
