/*
 * Draws one frame of the candle chart of a ticker, with the levels of its calculation laid over
 * it. `tela_grafico` draws the top row, stops with a message if there are no candles for the
 * ticker, then places the bars, draws the chart and ends with the footer. The footer comes last
 * because its warnings need the price range the chart settled on, so a switch flipped there
 * changes the drawing in the next frame. A new interval is returned to the caller, while the
 * switches and the view of each ticker and interval stay in `VistaDoGrafico`.
 */
#include "telas/tela_grafico.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "telas/desenho_do_grafico.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "telas/grafico_intradiario.hpp"
#include "ui/grafico.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {
namespace {

// Paired by index with the names below: the loop takes its length from this array, so both must
// grow together.
constexpr std::uint32_t INTERVALOS[] = {1, 5, 30};
constexpr const char* NOMES_DOS_INTERVALOS[] = {"1 min", "5 min", "30 min"};

void mensagem_centrada(const std::string& texto) {
    ImGui::Dummy({0.0f, ui::pt(24.0f)});
    ui::rotulo_centrado(texto, 14.0f, false, ui::estado_da_ui().paleta[34]);
}

void topo_do_grafico(std::string_view ticker, std::uint32_t intervalo, RespostaDoGrafico& resposta) {
    {
        const ui::TextoEm forte(18.0f, true);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(ticker.data(), ticker.data() + ticker.size());
    }
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    for (std::size_t i = 0; i < std::size(INTERVALOS); ++i) {
        ImGui::SameLine();
        const ImVec2 tamanho = ImGui::CalcTextSize(NOMES_DOS_INTERVALOS[i]);
        // The explicit size keeps each entry as wide as its text; without it a Selectable fills
        // the rest of the line. Clicking the interval already shown reports nothing, so `resposta`
        // carries an interval just when it changes.
        if (ImGui::Selectable(NOMES_DOS_INTERVALOS[i], INTERVALOS[i] == intervalo, 0, tamanho) &&
            INTERVALOS[i] != intervalo) {
            resposta.intervalo = INTERVALOS[i];
        }
    }
}

// `a` was worked out before the click and does not change here, so the colour pushed is popped
// even when the checkbox flips `ligado`.
void caixa_com_aviso(bool& ligado, const AvisoForaDoGrafico& a, ui::Cor aviso) {
    if (a.fora) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(aviso));
    }
    ImGui::Checkbox(a.rotulo.c_str(), &ligado);
    if (a.fora) {
        // Popped before the hint, which would otherwise take the warning colour.
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) {
            ui::dica(a.dica);
        }
    }
}

void rodape_do_grafico(VistaDoGrafico& vista, const CalculoDoAtivo* r,
                       std::optional<std::chrono::year_month_day> dia_do_pregao,
                       std::optional<std::chrono::year_month_day> ultimo, double lo, double hi) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    // The switches are told apart by index: 0 grid, 1 strike bars, 2 walls, 3 flip. `tela_grafico`
    // reads the same positions, so a change of order has to be made in both places.
    ImGui::Checkbox("Grade", &vista.opcoes[0]);
    ImGui::SameLine();
    // From here to the end the switches depend on a calculation and are greyed out without one;
    // the grid needs just the candles. The test is repeated below to close the disabled block.
    if (r == nullptr) {
        ImGui::BeginDisabled();
    }
    ImGui::Checkbox("Strikes", &vista.opcoes[1]);
    if (r != nullptr && dia_do_pregao && ImGui::IsItemHovered()) {
        ui::dica(dica_dos_strikes(*dia_do_pregao, ultimo));
    }
    ImGui::SameLine();
    // Without a calculation the levels simply have no value, so the same calls serve both cases.
    const std::pair<std::string, std::optional<double>> paredes[] = {
        {"parede (wall) call", r ? r->mapa.parede_call : std::nullopt},
        {"parede (wall) put", r ? r->mapa.parede_put : std::nullopt}};
    caixa_com_aviso(vista.opcoes[2], aviso_fora_do_grafico(vista.opcoes[2], "Paredes (wall)", paredes, lo, hi), p[26]);
    ImGui::SameLine();
    const std::pair<std::string, std::optional<double>> virada[] = {
        {"virada (flip)", r ? r->mapa.virada : std::nullopt}};
    caixa_com_aviso(vista.opcoes[3], aviso_fora_do_grafico(vista.opcoes[3], "Virada (flip)", virada, lo, hi), p[26]);
    if (r == nullptr) {
        ImGui::EndDisabled();
    }
}

}  // namespace

RespostaDoGrafico tela_grafico(std::string_view ticker, std::uint32_t intervalo, const SerieDeCandles* serie,
                               const CalculoDoAtivo* resultado, std::optional<std::chrono::year_month_day> dia_do_pregao,
                               bool dia_todo, VistaDoGrafico& vista) {
    RespostaDoGrafico resposta;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    topo_do_grafico(ticker, intervalo, resposta);
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    ImGui::Separator();
    // A series of another ticker counts as missing, so its candles are not drawn under the new
    // name.
    if (serie == nullptr || serie->ativo != ticker) {
        mensagem_centrada("Sem candles carregados.");
        return resposta;
    }
    // Past this point there is at least one candle, which the first and last bar lookups below
    // rely on.
    if (serie->candles.empty()) {
        mensagem_centrada("Sem candles de " + std::string(ticker) + ".");
        return resposta;
    }
    // A calculation of another ticker is dropped, since its levels belong to another price scale.
    const CalculoDoAtivo* r = (resultado != nullptr && resultado->ativo == ticker) ? resultado : nullptr;
    const std::span<const data::Candle> candles = serie->candles;
    const std::vector<double> x = posicoes_das_barras(candles, serie->minutos, dia_todo);
    const std::size_t f = primeira_barra_mostrada(candles, serie->minutos, dia_todo);
    // Uses the interval of the series in hand, not the one requested, so the stored view matches
    // the candles drawn while the two differ.
    const auto chave = std::make_pair(std::string(ticker), serie->minutos);
    const auto guardada = vista.janelas.find(chave);
    // Without a stored view, the window leaves 2 units before the first shown bar and 4 after the
    // last: bars from 0 to 83 open at -2 to 87.
    const std::pair<double, double> janela_guardada =
        guardada != vista.janelas.end() ? guardada->second.janela_x : std::make_pair(x[f] - 2.0, x.back() + 4.0);
    const double desloc_guardado = guardada != vista.janelas.end() ? guardada->second.desloc_y : 0.0;

    const FaixaVertical inicial = faixa_vertical(candles, x, janela_guardada, f, desloc_guardado);
    HorasDasBarras horas;
    horas.x = x;
    horas.quando.reserve(candles.size());
    for (const data::Candle& c : candles) {
        horas.quando.push_back(std::chrono::time_point_cast<std::chrono::nanoseconds>(c.hora));
    }
    ui::OpcoesDoGrafico o;
    // The height gives up 46 units for the footer drawn below the chart, but doesn't go under 280.
    o.tamanho = {std::max(ImGui::GetContentRegionAvail().x / ui::pt(1.0f), 200.0f),
                 std::max(ImGui::GetContentRegionAvail().y / ui::pt(1.0f) - 46.0f, 280.0f)};
    o.iniciais = {janela_guardada.first, janela_guardada.second, inicial.minimo, inicial.maximo};
    o.grade = false;  // the drawing body draws the price grid and the day and hour marks under its switch
    // Holds `horas` by reference, as the pointer label does, so `horas` must outlive the chart.
    o.rotulo_x = [&horas](double v) { return formatar_hora_do_eixo(horas, v); };
    o.rotulo_y = formatar_valor_do_eixo;
    o.rotulo_do_ponteiro = [&horas](std::string_view nome, ui::PontoDoGrafico pt) {
        return formatar_data_hora_do_eixo(horas, nome, pt);
    };
    const std::string id = "intraday##" + std::string(ticker) + "/" + std::to_string(serie->minutos);
    std::optional<std::string> balao;
    // Declared outside the chart's block because the footer needs them after it; the block
    // replaces these starting values with the range drawn.
    double lo = inicial.minimo;
    double hi = inicial.maximo;
    {
        ui::Grafico grafico(id.c_str(), o);
        const ui::LimitesDoGrafico& l = grafico.limites();
        const std::pair<double, double> janela{l.x_min, l.x_max};
        // A vertical drag of this frame moved the centre away from where the last frame put it.
        double desloc = desloc_guardado;
        if (guardada != vista.janelas.end()) {
            // The stored centre excludes the offset, so the last middle is their sum. With centre
            // 38 and offset 0.5 it was 38.5; limits now centred on 39 add 0.5, and the offset
            // becomes 1.
            desloc += (l.y_min + l.y_max) / 2.0 - (guardada->second.centro + desloc_guardado);
        }
        // A value that is not finite would be saved and carried into each later frame, so the
        // offset restarts at zero.
        if (!std::isfinite(desloc)) {
            desloc = 0.0;
        }
        // Computed again because the user may have panned or zoomed since the stored window, and
        // the range depends on the window.
        const FaixaVertical faixa = faixa_vertical(candles, x, janela, f, desloc);
        lo = faixa.minimo;
        hi = faixa.maximo;
        const std::vector<ui::CaixaDoGrafico> velas =
            rotulos_do_grafico(candles, x, janela, p, dia_todo ? "BTC" : "papéis");
        const std::vector<MarcaDoGrafico> marcas = marcas_de_hora(candles, x);
        EntradaIntradiario e;
        e.velas = velas;
        e.y_min = faixa.minimo;
        e.y_max = faixa.maximo;
        e.grade_e_marcas = vista.opcoes[0];
        e.barras_de_qor = vista.opcoes[1];
        e.paredes = vista.opcoes[2];
        e.virada = vista.opcoes[3];
        // For bars of 5 minutes this gives 420 / 5 + 3 = 87 units, or 1440 / 5 + 3 = 291 when the
        // whole day is shown. The minimum of 1 prevents a division by zero.
        e.janela_padrao = (dia_todo ? 1440.0 : 420.0) / std::max<std::uint32_t>(serie->minutos, 1) + 3.0;
        e.marcas = marcas;
        if (r != nullptr) {
            e.resultado = ResultadoNoGrafico{&r->mapa, r->moeda};
        }
        e.faixa_de_exposicao = {x[f], x.back() + 3.0};
        desenhar_grafico_intradiario(grafico, e, p, balao);
        // Saved after the drawing, with the limits the chart ended up with. `guardada` is last
        // read above, so inserting a new key here can't disturb it.
        vista.janelas[chave] = {{grafico.limites().x_min, grafico.limites().x_max}, desloc, faixa.centro};
    }
    if (balao && !balao->empty()) {
        ui::balao_do_ponteiro("balao_candle", *balao);
    }
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    // Rounding down to days drops the time, so a last candle at 14:35 gives its own date.
    const auto ultimo = std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(candles.back().hora)};
    rodape_do_grafico(vista, r, dia_do_pregao, ultimo, lo, hi);
    return resposta;
}

}  // namespace qor::app::telas
