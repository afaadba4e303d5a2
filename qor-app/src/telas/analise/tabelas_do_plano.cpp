/*
 * Turns the recorded levels and triggers of an analysis plan into table cells, then measures and
 * draws them. Each table function first builds the CelulaDoPlano values of every row, because the
 * column widths and the sideways scroll depend on measured texts and must be settled before
 * ui::Tabela is created. The header and body callbacks then draw those stored cells through
 * desenhar. The cell functions keep no state, so the order of their checks decides which word wins
 * when several facts hold. The layout is in points while measured texts and ImGui sizes are in
 * pixels, hence the divisions by ui::pt(1.0f).
 */
#include "telas/analise/tabelas_do_plano.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include "fmt.hpp"
#include "simulador_btc/payoff.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/estado.hpp"
#include "telas/celulas.hpp"
#include "telas/formatadores_do_grafico.hpp"
#include "telas/candidatos/textos.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

std::string preco2(double v) { return core::formatar_numero(v, 2); }

// The colour stays unset because desenhar uses the dimmed text colour whenever fraco is true,
// whatever cor holds.
CelulaDoPlano fraca(std::string texto, std::string dica = {}) { return {std::move(texto), std::nullopt, true, false, std::move(dica)}; }

std::string juntar(const std::vector<std::string>& partes, std::string_view sep) {
    return fmt::format("{}", fmt::join(partes, sep));
}

}  // namespace

// A recorded touch wins over the open session: once the level was touched the answer is final and
// shows its hour, even with the session still running. sessao_aberta only separates "not so far"
// from a plain "não". A touch recorded without an hour gives an empty text.
CelulaDoPlano celula_tocou(const ia::PontoGravado& p, bool sessao_aberta, const ui::Paleta& paleta) {
    if (!p.toque) return fraca("—", "ainda não conferido");
    if (p.toque->tocado) {
        return {p.toque->hora ? texto_hora_minuto(*p.toque->hora) : std::string(), paleta[papel::destaque], false, false, {}};
    }
    if (sessao_aberta) return fraca("em curso", "O pregão deste ponto ainda não fechou: até aqui o preço não chegou nele.");
    return fraca("não");
}

CelulaDoPlano celula_reacao(const ia::PontoGravado& p, const ui::Paleta& paleta) {
    if (!p.toque || !p.toque->tocado || (!p.toque->reacao_30 && !p.toque->reacao_60)) return fraca("—");
    const double v = p.toque->reacao_60 ? *p.toque->reacao_60 : *p.toque->reacao_30;
    const auto escrita = [](const std::optional<double>& r) { return r ? percentual_da_analise(*r) : std::string("—"); };
    // Colour follows the sign of the figure shown, and exactly zero counts as positive.
    return {percentual_da_analise(v), paleta[v >= 0.0 ? papel::destaque : papel::vermelho], false, false,
            fmt::format("30 min: {}\n60 min: {}", escrita(p.toque->reacao_30), escrita(p.toque->reacao_60))};
}

// abriu_alem is tested before the touch outcome, so a level that the session opened beyond and
// later touched still reads "abriu além" and its rompeu flag is ignored. The caller joins the word
// to the expected text, and an empty optional means that text stands alone.
std::optional<CelulaDoPlano> palavra_do_depois(const ia::PontoGravado& p, const ui::Paleta& paleta) {
    if (!p.toque || !(p.toque->abriu_alem || p.toque->tocado)) return std::nullopt;
    if (p.toque->abriu_alem) {
        return CelulaDoPlano{"abriu além", paleta[papel::texto_fraco], false, true,
                             "O pregão abriu do outro lado deste preço: o nível ficou para trás no salto entre um "
                             "pregão e outro, sem disputa. O que o preço fez com ele depois não responde ao plano."};
    }
    if (p.toque->rompeu) return CelulaDoPlano{"rompeu", paleta[papel::ambar], false, true, {}};
    return CelulaDoPlano{"respeitou", paleta[papel::destaque], false, true, {}};
}

std::vector<std::string> textos_pernas_gatilho(std::span<const ia::PernaGravada> pernas) {
    std::vector<std::string> r;
    r.reserve(pernas.size());
    for (const auto& l : pernas) {
        // Quantity and trade count are written without decimals, strike and reference price with
        // two. The lines keep the order of the legs, which the hover text of celula_o_que_montar
        // relies on to match its symbols.
        r.push_back(fmt::format("{} {} {} strike {} (referência {}, {} negócios)", l.comprada ? "comprar" : "vender",
                                core::formatar_numero(l.quantidade, 0), l.call ? "call" : "put", preco2(l.strike),
                                preco2(l.referencia), core::formatar_numero(double(l.negocios), 0)));
    }
    return r;
}

// The visible text is just the leg symbols joined by " + ", in leg order; the hover text has the
// structure's name on its first line and one line per leg below it.
CelulaDoPlano celula_o_que_montar(const ia::GatilhoGravado& g) {
    std::vector<std::string> simbolos;
    for (const auto& l : g.pernas) simbolos.push_back(l.simbolo);
    return {juntar(simbolos, " + "), std::nullopt, false, false,
            g.nome + "\n" + juntar(textos_pernas_gatilho(g.pernas), "\n")};
}

// The checks run from the most decisive fact to the least: fired, invalidated first, already on
// the trigger's side at the open, session still running, and last a plain "não". Moving the
// sessao_aberta test up would show "em curso" for triggers whose outcome is already known.
CelulaDoPlano celula_disparo(const ia::GatilhoGravado& g, bool sessao_aberta, const ui::Paleta& paleta) {
    if (!g.disparo) return fraca("—", "ainda não conferido");
    const auto& d = *g.disparo;
    if (d.disparou) {
        return {fmt::format("{} a {}", d.hora ? texto_hora_minuto(*d.hora) : std::string(),
                            d.preco ? preco2(*d.preco) : std::string("—")),
                paleta[papel::destaque], false, false, {}};
    }
    if (d.invalidado) return {"invalidou", paleta[papel::vermelho], false, false, "o preço de invalidação veio antes do gatilho"};
    if (d.ja_estava) return fraca("já estava", "o pregão abriu do lado do gatilho: não houve passagem de nível");
    if (sessao_aberta) return fraca("em curso", "O pregão deste gatilho ainda não fechou: até aqui a condição não se cumpriu.");
    return fraca("não");
}

// Depends on the entry alone, not on the firing flag. The hover text lists the closing price of
// each leg in the order they are stored, with the date they were taken.
CelulaDoPlano celula_entrada(const ia::GatilhoGravado& g) {
    if (!g.disparo || !g.disparo->entrada) return fraca("—");
    const data::Entrada& e = *g.disparo->entrada;
    std::vector<std::string> precos;
    for (const double v : e.precos) precos.push_back(preco2(v));
    // The plus sign is added by hand for zero or more, so a cash of 52 reads "+52,00"; a negative
    // value gets no prefix here.
    return {(e.caixa >= 0.0 ? "+" : "") + preco2(e.caixa), std::nullopt, false, false,
            fmt::format("Fechamento das pernas em {}: {}", candidatos::dia_mes_ano(e.data), juntar(precos, " / "))};
}

// Three stages: settled shows the result at expiry, fired with an entry but not settled shows
// "aberta", and the rest leaves the cell blank. The settled branch comes first, so it does not
// look at the firing flag or the entry.
CelulaDoPlano celula_resultado(const ia::GatilhoGravado& g, const ui::Paleta& paleta) {
    if (!g.disparo) return {};
    const data::Disparado& d = *g.disparo;
    if (d.liquidacao) {
        const data::Liquidacao& l = *d.liquidacao;
        std::string dica;
        // The hover text is built only when the extremes can be computed; otherwise the result is
        // shown without one. Inside it, an absent extreme means unbounded and is written as "sem
        // teto" or "sem piso".
        if (const auto extremos = resultado_das_pernas_do_gatilho(g)) {
            dica = fmt::format("Ativo a {} em {}.\nganho máximo {} · perda máxima {}", preco2(l.preco_do_ativo),
                               candidatos::dia_mes_ano(l.data),
                               extremos->first ? preco2(*extremos->first) : std::string("sem teto"),
                               extremos->second ? preco2(*extremos->second) : std::string("sem piso"));
        }
        return {preco2(l.resultado), paleta[l.resultado >= 0.0 ? papel::destaque : papel::vermelho], false, false, std::move(dica)};
    }
    if (d.disparou && d.entrada) return fraca("aberta");
    return {};
}

std::optional<std::pair<std::optional<double>, std::optional<double>>> resultado_das_pernas_do_gatilho(
    const ia::GatilhoGravado& g) {
    // Prices are paired with legs by position, so two legs need exactly two prices. A different
    // count would pair a price with the wrong leg or leave one without a price, and gives nothing
    // instead.
    if (!g.disparo || !g.disparo->entrada || g.disparo->entrada->precos.size() != g.pernas.size()) return std::nullopt;
    const data::Entrada& e = *g.disparo->entrada;
    const auto extremos =
        simulador_btc::lucro_e_perda_maximos(simulador_btc::pernas_para_payoff(g.pernas, e.precos), e.caixa);
    return std::make_pair(extremos.lucro_maximo, extremos.perda_maxima);
}

namespace {

// `altura_da_linha` 0: the text follows another one on the same line, already centred.
void desenhar(const CelulaDoPlano& c, float altura_da_linha) {
    // A dimmed cell ignores its own colour; otherwise cor applies, and the theme's text colour
    // when there is none.
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    const ui::Cor cor = c.fraco ? p[papel::texto_fraco] : c.cor.value_or(p[papel::texto]);
    if (altura_da_linha > 0.0f) {
        ui::rotulos_na_celula(altura_da_linha, {c.texto, cor, ui::TAMANHO_DO_CORPO, c.forte}, std::nullopt);
    } else {
        ui::rotulo(c.texto, ui::TAMANHO_DO_CORPO, c.forte, cor);
    }
    // IsItemHovered refers to the last item submitted, so this test must stay right after the
    // drawing of the text.
    if (!c.dica.empty() && ImGui::IsItemHovered()) ui::dica(c.dica);
}

// Measures with the same size and weight that desenhar uses; if the two differ, strong texts no
// longer fit the column computed for them.
float largura_de(const CelulaDoPlano& c) { return ui::medir_texto(c.texto, ui::TAMANHO_DO_CORPO, c.forte).x; }

// A column that follows its content: the widest of its title and cells, never below the least width (points).
float ajustada(float minima, float conteudo_em_pixels) {
    // Converts pixels to points and adds one spare point. With ui::pt(1.0f) at 1.5, a text of 150
    // pixels asks for 101 points, which beats a least width of 62.
    return std::max(minima, conteudo_em_pixels / ui::pt(1.0f) + 1.0f);
}

}  // namespace

void tabela_pontos_da_analise(std::span<const ia::PontoGravado* const> pontos, const ui::Paleta& p,
                              bool sessao_aberta, const char* salt, std::vector<float>& bordas_das_linhas) {
    constexpr float kCabecalho = 20.0f;
    constexpr float kLinha = 22.0f;
    struct Linha {
        CelulaDoPlano preco, tipo, tocou, reacao;
        std::optional<CelulaDoPlano> depois;
    };
    std::vector<Linha> linhas;
    linhas.reserve(pontos.size());
    std::array<float, 5> largura{};
    const char* titulos[] = {"Preço", "O que é", "Tocou", "Reação", "Esperado / Depois"};
    // The titles seed the widths, so a table with no rows, or with short cells, still fits its
    // headings.
    for (std::size_t i = 0; i < 5; ++i) largura[i] = ui::medir_texto(titulos[i], 12.0f).x;
    for (const ia::PontoGravado* pt : pontos) {
        Linha l{{preco2(pt->preco), std::nullopt, false, true, pt->porque},
                {pt->tipo, std::nullopt, false, false, pt->porque},
                celula_tocou(*pt, sessao_aberta, p),
                celula_reacao(*pt, p),
                palavra_do_depois(*pt, p)};
        largura[0] = std::max(largura[0], largura_de(l.preco));
        largura[1] = std::max(largura[1], largura_de(l.tipo));
        largura[2] = std::max(largura[2], largura_de(l.tocou));
        largura[3] = std::max(largura[3], largura_de(l.reacao));
        float depois = ui::medir_texto(pt->esperado, ui::TAMANHO_DO_CORPO).x;
        // The last column holds up to three texts on one line: the outcome word, a dot and the
        // expected text. The two item spacings match the two SameLine calls made when the row is
        // drawn, so both places must change together.
        if (l.depois) depois += largura_de(*l.depois) + largura_de(fraca("·")) + 2.0f * ImGui::GetStyle().ItemSpacing.x;
        largura[4] = std::max(largura[4], depois);
        linhas.push_back(std::move(l));
    }
    // The first four columns get a fixed width; the last has width 0 and only a least width, which
    // the sum below then uses in its place. At the smallest values the columns take 464 points
    // before margins.
    const ui::ColunaDaTabela colunas[] = {{titulos[0], ajustada(62.0f, largura[0])},
                                          {titulos[1], ajustada(96.0f, largura[1])},
                                          {titulos[2], ajustada(62.0f, largura[2])},
                                          {titulos[3], ajustada(64.0f, largura[3])},
                                          {titulos[4], 0.0f, ajustada(180.0f, largura[4])}};
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kCabecalho;
    layout.altura_da_linha = kLinha;
    // A pane narrower than the columns with their whole texts (a small window) scrolls the table sideways,
    // with room for that bar below the rows, rather than cutting what is expected at each point.
    float necessaria = 0.0f;
    for (const auto& c : colunas) necessaria += (c.largura > 0.0f ? c.largura : c.minima) + 2.0f * layout.margem_da_celula;
    layout.rolagem_horizontal = ui::pt(necessaria) > ImGui::GetContentRegionAvail().x;
    // As tall as its rows while they fit in the space left; scrolling beyond, never under 200 points.
    float inteira = kCabecalho + kLinha * static_cast<float>(linhas.size()) + 2.0f;
    if (layout.rolagem_horizontal) inteira += ImGui::GetStyle().ScrollbarSize / ui::pt(1.0f);
    const float livre = ImGui::GetContentRegionAvail().y / ui::pt(1.0f);
    // With ten rows and no sideways bar, inteira is 20 + 220 + 2 = 242 points. With 300 free the
    // table takes 242, with 230 free it takes 230 and scrolls, and with 150 free it takes 200.
    layout.altura = inteira <= livre ? inteira : std::max(livre, 200.0f);
    ui::Tabela t(salt, colunas, layout);
    // When the table is not drawn, bordas_das_linhas receives nothing.
    if (!t) return;
    t.cabecalho([&](std::size_t i) {
        ui::centrar_na_linha(kCabecalho, ui::medir_texto("0", 12.0f).y);
        celula_de_cabecalho(titulos[i]);
    });
    t.corpo(linhas.size(), [&](std::size_t i) {
        const Linha& l = linhas[i];
        ImGui::TableNextColumn();
        // Read before the price is drawn, since drawing moves the cursor. Values are only
        // appended, so entries already in the vector stay in front of this table's rows.
        bordas_das_linhas.push_back(ImGui::GetCursorScreenPos().y);
        desenhar(l.preco, kLinha);
        ImGui::TableNextColumn();
        desenhar(l.tipo, kLinha);
        ImGui::TableNextColumn();
        desenhar(l.tocou, kLinha);
        ImGui::TableNextColumn();
        desenhar(l.reacao, kLinha);
        ImGui::TableNextColumn();
        if (l.depois) {
            desenhar(*l.depois, kLinha);
            ImGui::SameLine();
            desenhar(fraca("·"), 0.0f);
            ImGui::SameLine();
        }
        // pontos and linhas share the index because linhas was filled in the same order without
        // skipping. Height 0 is passed after an outcome word, whose drawing already centred the
        // line; alone, the text must centre itself. The hover text repeats it whole.
        desenhar({pontos[i]->esperado, std::nullopt, false, false, pontos[i]->esperado}, l.depois ? 0.0f : kLinha);
    });
}

void tabela_gatilhos_da_analise(std::span<const ia::GatilhoGravado* const> gatilhos, bool proximo,
                                const ui::Paleta& p, bool sessao_aberta, const char* salt) {
    (void)proximo;  // the caller's salt already tells the two groups apart
    constexpr float kAltura = 20.0f;
    struct Linha {
        CelulaDoPlano condicao, montar, disparo, entrada, resultado;
    };
    std::vector<Linha> linhas;
    linhas.reserve(gatilhos.size());
    const char* titulos[] = {"Condição", "O que montar", "Disparo", "Entrada", "Resultado"};
    std::array<float, 5> largura{};
    for (std::size_t i = 0; i < 5; ++i) largura[i] = ui::medir_texto(titulos[i], 12.0f).x;
    for (const ia::GatilhoGravado* g : gatilhos) {
        Linha l{{texto_da_condicao(*g), std::nullopt, false, false, g->confirmacao + "\n" + g->porque},
                celula_o_que_montar(*g),
                celula_disparo(*g, sessao_aberta, p),
                celula_entrada(*g),
                celula_resultado(*g, p)};
        // These pointers refer to the local row and are used only before it is moved into linhas
        // on the way out of the loop.
        const CelulaDoPlano* c[] = {&l.condicao, &l.montar, &l.disparo, &l.entrada, &l.resultado};
        for (std::size_t i = 0; i < 5; ++i) largura[i] = std::max(largura[i], largura_de(*c[i]));
        linhas.push_back(std::move(l));
    }
    const ui::ColunaDaTabela colunas[] = {{titulos[0], ajustada(300.0f, largura[0])},
                                          {titulos[1], ajustada(110.0f, largura[1])},
                                          {titulos[2], ajustada(90.0f, largura[2])},
                                          {titulos[3], ajustada(70.0f, largura[3])},
                                          {titulos[4], 0.0f, 70.0f}};
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kAltura;
    layout.altura_da_linha = kAltura;
    layout.listras = true;
    // The columns' least widths pass 700 points: a narrow pane scrolls the table sideways (room for that bar
    // below the rows) rather than cutting the result off.
    layout.rolagem_horizontal = true;
    // The header counts as one more row of the same height: three triggers give 20 * 4 + 2 = 82
    // points.
    layout.altura = kAltura * static_cast<float>(linhas.size() + 1) + 2.0f;  // every row, the view scrolls
    float necessaria = 0.0f;
    for (const auto& c : colunas) necessaria += (c.largura > 0.0f ? c.largura : c.minima) + 2.0f * layout.margem_da_celula;
    // Sideways scrolling is always enabled here, but the extra height is added only when the
    // columns really exceed the pane, so a wide pane shows no empty strip below the last row.
    if (ui::pt(necessaria) > ImGui::GetContentRegionAvail().x) layout.altura += ImGui::GetStyle().ScrollbarSize / ui::pt(1.0f);
    ui::Tabela t(salt, colunas, layout);
    if (!t) return;
    t.cabecalho([&](std::size_t i) {
        ui::centrar_na_linha(kAltura, ui::medir_texto("0", 12.0f).y);
        celula_de_cabecalho(titulos[i]);
    });
    t.corpo(linhas.size(), [&](std::size_t i) {
        const Linha& l = linhas[i];
        // This order must match the titles and the width array, since each cell goes to the next
        // column.
        for (const CelulaDoPlano* c : {&l.condicao, &l.montar, &l.disparo, &l.entrada, &l.resultado}) {
            ImGui::TableNextColumn();
            desenhar(*c, kAltura);
        }
    });
}

}  // namespace qor::app::telas::analise
