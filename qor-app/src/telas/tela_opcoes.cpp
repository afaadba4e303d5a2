#include "telas/tela_opcoes.hpp"

#include <algorithm>
#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/conferencia.hpp"
#include "ui/localizador.hpp"
#include "fmt.hpp"
#include "telas/celulas.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/textos.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {

namespace {

constexpr float kLarguraCodigo = 150.0f;
constexpr float kLarguraStrike = 86.0f;
constexpr float kLarguraMinima = 52.0f;

void texto(std::string_view t, float tamanho, bool negrito, ui::Cor c) { ui::rotulo(t, tamanho, negrito, c); }

// The right end of the first row: the feed state, a gap and the suggestion button, laid right to left.
constexpr std::string_view kFila = "cabeçalho das opções";

void fluxo_e_sugestao(const RetratoDeOpcoes& r, const EstadoDaSugestao& sugestao, bool com_vencimento,
                      const ui::Paleta& p, float y_da_linha, float altura_da_linha, float fim_dos_textos,
                      RespostaOpcoes& resposta) {
    const std::string estado = texto_do_fluxo(r.vivo, r.erro);
    const ui::Cor cor_do_estado = r.vivo ? p[1] : p[26];
    const char* rotulo = sugestao.analisando ? "Sugerindo..." : "Sugerir estrutura";
    // A structure is priced from the live quotes: with the feed down the chain is old REST figures.
    const bool habilitado = !sugestao.analisando && com_vencimento && r.vivo;

    const ImVec2 tam_estado = ui::medir_texto(estado, 12.0f);
    ImVec2 tam_botao;
    {
        const ui::TextoEm fonte(14.0f);
        tam_botao = ImGui::CalcTextSize(rotulo);
        tam_botao.x += ImGui::GetStyle().FramePadding.x * 2.0f;
        tam_botao.y = ImGui::GetFrameHeight();
    }
    const float direita = ImGui::GetWindowContentRegionMax().x;
    // The button never covers the price or the time to expiry at its left; a feed state too long for what is
    // left of the row is cut at the window's edge (its whole text is the hover text).
    const float x_botao = std::max(direita - tam_estado.x - ui::pt(12.0f) - tam_botao.x, fim_dos_textos + ui::pt(12.0f));
    const float x_estado = x_botao + tam_botao.x + ui::pt(12.0f);

    ImGui::SameLine(x_botao);
    ImGui::SetCursorPosY(y_da_linha + (altura_da_linha - tam_botao.y) / 2.0f);
    {
        const ui::TextoEm fonte(14.0f);
        ImGui::BeginDisabled(!habilitado);
        if (ImGui::Button(rotulo)) resposta.sugerir = true;
        ImGui::EndDisabled();
        ui::marcar_na_fila(kFila, "sugerir estrutura");
        if (!r.vivo && !sugestao.analisando && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            ui::dica("Sugerir estrutura precisa dos preços ao vivo: espere o fluxo de opções voltar.");
        }
        marcar_item("sugerir estrutura");
    }
    // Drawn straight on the window: a text after a framed button would take the button's baseline.
    const ImVec2 origem = ImGui::GetWindowPos();
    const ImVec2 em{origem.x + x_estado - ImGui::GetScrollX(),
                    origem.y + y_da_linha + (altura_da_linha - tam_estado.y) / 2.0f - ImGui::GetScrollY()};
    const float limite = origem.x + direita - ImGui::GetScrollX();
    if (em.x + tam_estado.x > limite) {
        // Cut with an ellipsis inside the row rather than under the window's edge.
        const ui::TextoEm fonte(12.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(cor_do_estado));
        ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), em, {limite, em.y + tam_estado.y}, limite, limite,
                                  estado.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
    } else {
        ui::escrever(ImGui::GetWindowDrawList(), em, cor_do_estado, estado, 12.0f);
    }
    if ((r.erro || em.x + tam_estado.x > limite) && ImGui::IsMouseHoveringRect({origem.x + x_estado - ImGui::GetScrollX(), origem.y + y_da_linha - ImGui::GetScrollY()},
                                             {origem.x + x_estado + tam_estado.x - ImGui::GetScrollX(),
                                              origem.y + y_da_linha + altura_da_linha - ImGui::GetScrollY()})) {
        ui::dica(r.erro ? *r.erro : estado);
    }
}

void cabecalho_das_opcoes(const RetratoDeOpcoes& r, std::optional<Data> escolhido, core::DataHora agora,
                          const EstadoDaSugestao& sugestao, const ui::Paleta& p, RespostaOpcoes& resposta) {
    const float y0 = ImGui::GetCursorPosY();
    const float altura = std::max(ui::medir_texto("U", 20.0f, true).y, ImGui::GetFrameHeight());
    // No index price yet is no price at all: never "US$ 0,00".
    const std::string spot = r.indice > 0.0 ? "US$ " + core::formatar_numero(r.indice, 2) : "US$ —";
    ImGui::SetCursorPosY(y0 + (altura - ui::medir_texto(spot, 20.0f, true).y) / 2.0f);
    texto(spot, 20.0f, true, p[33]);
    ui::marcar_na_fila(kFila, "preço");
    if (escolhido) {
        const std::string prazo = texto_do_prazo(agora, *escolhido);
        ImGui::SameLine(0.0f, ui::pt(12.0f));
        ImGui::SetCursorPosY(y0 + (altura - ui::medir_texto(prazo, 14.0f).y) / 2.0f);
        texto(prazo, 14.0f, false, p[34]);
        ui::marcar_na_fila(kFila, "prazo");
    }
    const float fim_dos_textos = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
    fluxo_e_sugestao(r, sugestao, escolhido.has_value(), p, y0, altura, fim_dos_textos, resposta);
    ImGui::SetCursorPosY(y0 + altura);
    ImGui::Dummy({0.0f, 0.0f});
}

void seletor_de_vencimentos(const RetratoDeOpcoes& r, std::span<const Data> vencimentos, std::optional<Data> escolhido,
                            RespostaOpcoes& resposta) {
    const ui::TextoEm fonte(14.0f);
    const float fim = ImGui::GetWindowContentRegionMax().x;
    const float espaco = ImGui::GetStyle().ItemSpacing.x;
    bool primeiro = true;
    for (const Data d : vencimentos) {
        const std::string t = texto_do_seletor(d, series_do_vencimento(r.series, d));
        const float largura = ImGui::CalcTextSize(t.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f;
        // A row that wraps onto further lines.
        if (!primeiro && ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + espaco + largura <= fim) {
            ImGui::SameLine();
        }
        primeiro = false;
        ImGui::PushID(static_cast<int>(static_cast<unsigned>(d.day()) + 40u * static_cast<unsigned>(d.month()) +
                                       600u * static_cast<unsigned>(static_cast<int>(d.year()))));
        const bool selecionado = escolhido == d;
        if (ImGui::Selectable(t.c_str(), selecionado, ImGuiSelectableFlags_None, {largura, 0.0f}) && !selecionado) {
            resposta.vencimento = d;
        }
        marcar_item("vencimento " + t.substr(0, 5));
        ImGui::PopID();
    }
}

// The suggested structures above the chain. Taller than about half the tab, they scroll in a region of their
// own so that the chain keeps its room.
void estruturas_sugeridas(const EstadoAnaliseCripto& resultado, const RetratoDeOpcoes& r,
                          const EstadoDaSugestao& sugestao, RespostaOpcoes& resposta) {
    if (std::holds_alternative<ia::Parada>(resultado) || std::holds_alternative<ia::Rodando>(resultado)) return;
    const ImGuiID id = ImGui::GetID("##altura_das_sugestoes");
    const float anterior = ImGui::GetStateStorage()->GetFloat(id, ui::pt(120.0f));
    const float maxima = std::max(ui::pt(160.0f), ImGui::GetContentRegionAvail().y * 0.45f);
    const float altura = std::min(anterior, maxima);
    estruturas::RespostaDasSugestoes rs;
    if (ImGui::BeginChild("##sugestoes", {0.0f, altura}, false, ImGuiWindowFlags_NoBackground)) {
        estruturas::area_das_sugestoes(resultado, r.series, sugestao.envio, sugestao.modal, rs);
        const float conteudo = ImGui::GetCursorPosY();
        ImGui::EndChild();
        ImGui::GetStateStorage()->SetFloat(id, conteudo);
    } else {
        ImGui::EndChild();
    }
    // A clipped list ends on a rule, so its last lines read as scrolled away rather than cut.
    if (anterior > maxima) ImGui::Separator();
    resposta.abrir_confirmacao = rs.abrir_confirmacao;
    resposta.enviar = rs.enviar;
    resposta.descartar = rs.descartar;
    resposta.fechar = rs.fechar;
}

}  // namespace

void tabela_cadeia_de_opcoes(const RetratoDeOpcoes& r, Data vencimento, const ui::Paleta& p) {
    const std::vector<double> strikes = strikes_da_tabela(r.series, vencimento);
    const std::optional<double> dinheiro = strike_do_dinheiro(strikes, r.indice);

    // The twelve shared columns split what the three fixed ones leave; below their minimum the table keeps
    // them at the minimum and scrolls sideways.
    const float disponivel = ImGui::GetContentRegionAvail().x / ui::pt(1.0f);
    const float folga = 15.0f * 2.0f * ui::LayoutDaTabela{}.margem_da_celula;
    // Deribit's codes ("BTC-18DEC26-104000-C"), bold on the money row, are wider than the usual column: it
    // grows to the widest code of the expiry instead of cutting it.
    float codigo = kLarguraCodigo;
    for (const auto& s : r.series) {
        if (s.vencimento != vencimento) continue;
        codigo = std::max(codigo, ui::medir_texto(s.simbolo, 14.0f, true).x / ui::pt(1.0f) +
                                      2.0f * ui::LayoutDaTabela{}.margem_da_celula);
    }
    const bool cabe = disponivel - 2.0f * codigo - kLarguraStrike - folga >= 12.0f * kLarguraMinima;
    const float compartilhada = cabe ? 0.0f : kLarguraMinima;
    const std::array<ui::ColunaDaTabela, 15> colunas{{{"Código", codigo},
                                                       {"OI", compartilhada},
                                                       {"IV", compartilhada},
                                                       {"Delta", compartilhada},
                                                       {"Bid", compartilhada},
                                                       {"Ask", compartilhada},
                                                       {"Spread", compartilhada},
                                                       {"STRIKE", kLarguraStrike},
                                                       {"Spread", compartilhada},
                                                       {"Bid", compartilhada},
                                                       {"Ask", compartilhada},
                                                       {"Delta", compartilhada},
                                                       {"IV", compartilhada},
                                                       {"OI", compartilhada},
                                                       {"Código", codigo}}};
    ui::LayoutDaTabela layout;
    layout.listras = true;
    // Too narrow for every column at its least width (a 1280-point window beside the open menu): the table
    // scrolls sideways instead of cutting the puts.
    layout.rolagem_horizontal = !cabe;
    const float resto = ImGui::GetContentRegionAvail().y / ui::pt(1.0f);
    layout.altura = std::max(resto - 12.0f, 200.0f);
    ui::Tabela tabela("##cadeia_de_opcoes", colunas, layout);
    if (!tabela) return;
    tabela.cabecalho([&](std::size_t i) { celula_de_cabecalho(colunas[i].titulo); });
    tabela.corpo(strikes.size(), [&](std::size_t i) {
        const double k = strikes[i];
        const bool enfase = dinheiro && *dinheiro == k;
        const data::SerieCripto* call = serie_do_lado(r.series, vencimento, k, false);
        const data::SerieCripto* put = serie_do_lado(r.series, vencimento, k, true);
        auto celula = [&](std::string_view t, std::optional<ui::Cor> c = std::nullopt) {
            ImGui::TableNextColumn();
            rotulo_de_celula(enfase, t, c);
        };
        auto spread = [&](const data::SerieCripto* s) {
            celula(texto_de_spread(s), spread_largo(s) ? std::optional(p[26]) : std::nullopt);
        };
        celula(call ? call->simbolo : "—", p[1]);
        celula(texto_de_valor(call, ValorDaSerie::Contratos));
        celula(texto_de_valor(call, ValorDaSerie::Volatilidade));
        celula(texto_de_valor(call, ValorDaSerie::Delta));
        celula(texto_de_cotacao(call, true), p[1]);
        celula(texto_de_cotacao(call, false), p[1]);
        spread(call);
        ImGui::TableNextColumn();
        rotulo_de_celula(true, core::formatar_numero(k, 0), enfase ? std::optional(p[26]) : std::nullopt);
        spread(put);
        celula(texto_de_cotacao(put, true), p[24]);
        celula(texto_de_cotacao(put, false), p[24]);
        celula(texto_de_valor(put, ValorDaSerie::Delta));
        celula(texto_de_valor(put, ValorDaSerie::Volatilidade));
        celula(texto_de_valor(put, ValorDaSerie::Contratos));
        celula(put ? put->simbolo : "—", p[24]);
    });
}

RespostaOpcoes tela_opcoes(const RetratoDeOpcoes* retrato, std::optional<Data> pedido, core::DataHora agora_utc,
                           const EstadoDaSugestao& sugestao) {
    RespostaOpcoes resposta;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    if (!retrato) {
        ImGui::Dummy({0.0f, ui::pt(20.0f)});
        ui::girador(p[34]);
        ImGui::SameLine();
        texto("Ligando no fluxo de opções da Binance...", 14.0f, false, p[33]);
        return resposta;
    }
    const std::vector<Data> vencimentos = vencimentos_vivos(retrato->series, agora_utc);
    const std::optional<Data> escolhido = vencimento_escolhido(vencimentos, pedido);
    cabecalho_das_opcoes(*retrato, escolhido, agora_utc, sugestao, p, resposta);
    ImGui::Dummy({0.0f, ui::pt(6.0f)});
    seletor_de_vencimentos(*retrato, vencimentos, escolhido, resposta);
    ImGui::Dummy({0.0f, ui::pt(8.0f)});
    if (!escolhido) return resposta;
    if (sugestao.resultado) estruturas_sugeridas(*sugestao.resultado, *retrato, sugestao, resposta);
    tabela_cadeia_de_opcoes(*retrato, *escolhido, p);
    return resposta;
}

}  // namespace qor::app::telas
