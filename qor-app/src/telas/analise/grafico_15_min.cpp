/*
 * Turns a followed analysis and its 15-minute bars into all that the chart shows.
 * `modelo_do_grafico_15_min` comes first: it picks the session, joins two days of bars and fixes
 * the horizontal positions and the price range. The other builders read that model to make
 * candles, lines, markers, labels, hover texts and the header, so they must be given the same
 * analysis it was built from. Items of the session not on the chart are kept, but dated and, where
 * coloured, fainter. Nothing is drawn here; the results are plain data.
 */
#include "telas/analise/grafico_15_min.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "fmt.hpp"
#include "plano/acompanhamento.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/candidatos/textos.hpp"

namespace qor::app::telas::analise {
using candidatos::dia_e_mes;
using candidatos::dia_mes_ano;
}

namespace qor::app::telas::analise {

using namespace std::chrono;

namespace {

// Every item of a plan with no item at all counts as next-session: the chart then shows the candles only.
bool todos_proximos(const ia::Acompanhada& a) {
    return std::ranges::all_of(a.pontos, &ia::PontoGravado::proximo) &&
           std::ranges::all_of(a.gatilhos, &ia::GatilhoGravado::proximo);
}

Data dia_de(ia::DataHora t) { return Data{floor<days>(t)}; }

// Also serves as the key that merges level labels, so changing the decimals changes which levels
// count as one price.
std::string preco2(double v) { return core::formatar_numero(v, 2); }


}  // namespace

// The clamp keeps the offset within the bars, as `subspan` does not allow one beyond the end. When
// no bar follows the analysis the index equals the bar count and the span is empty.
std::span<const data::Candle> ModeloDoGrafico15Min::desde_a_analise() const {
    return std::span<const data::Candle>(barras).subspan(std::min(primeira_desde_a_analise, barras.size()));
}

// Bars of the previous session keep their index; those of the chart's session start at
// `deslocamento`, which may leave a gap. With 20 earlier bars and an offset of 32, bar 19 stands
// at 19 and bar 20 at 32.
double ModeloDoGrafico15Min::posicao_da_barra(std::size_t i) const {
    return i < n_anterior ? static_cast<double>(i) : static_cast<double>(i - n_anterior + deslocamento);
}

// Open means that the outcome can still change: true on any day before the session and on its own
// day until 18:00, which itself already counts as closed.
bool sessao_ainda_aberta(Data sessao, ia::DataHora agora) {
    const Data hoje = dia_de(agora);
    if (hoje < sessao) return true;
    return hoje == sessao && agora - floor<days>(agora) < hours{18};
}

ModeloDoGrafico15Min modelo_do_grafico_15_min(const ia::Acompanhada& a, const data::MapaCandles* barras) {
    ModeloDoGrafico15Min m;
    // True only when no item belongs to the other group, so a mixed plan always charts the session
    // of the items that are not `proximo`.
    m.grupo_principal = todos_proximos(a);
    const auto fora = [&](bool proximo) { return proximo != m.grupo_principal; };
    m.misto = std::ranges::any_of(a.pontos, [&](const auto& p) { return fora(p.proximo); }) ||
              std::ranges::any_of(a.gatilhos, [&](const auto& g) { return fora(g.proximo); });
    m.sessao_do_grafico = ia::sessao_do_item(a, m.grupo_principal);
    m.sessao_anterior = data::pregao_anterior(m.sessao_do_grafico);
    m.outra_sessao = ia::sessao_do_item(a, !m.grupo_principal);

    // Without bars the counts stay at zero, and the model still gets positions and a price range,
    // so the levels can be shown alone.
    if (barras != nullptr) {
        if (auto it = barras->find(m.sessao_anterior); it != barras->end()) {
            m.barras = it->second;
        }
        // Counted before the second day is appended, because this number is the border between the
        // two sessions in `barras`.
        m.n_anterior = m.barras.size();
        if (auto it = barras->find(m.sessao_do_grafico); it != barras->end()) {
            m.barras.insert(m.barras.end(), it->second.begin(), it->second.end());
        }
        m.n_pregao = m.barras.size() - m.n_anterior;
    }
    // If the analysis was recorded on the previous session's day, that day gets at least 32
    // positions even when its bars are incomplete: 20 bars leave 12 empty positions, while 33 bars
    // use 33. Otherwise the chart's session follows directly after the bars there are.
    m.deslocamento = (dia_de(a.registrada) == m.sessao_anterior && m.n_anterior < 33) ? 32 : m.n_anterior;
    // The chart's session also gets at least 32 positions, so the axis does not stretch as bars
    // arrive: an offset of 32 and 5 bars give 64 positions.
    m.quantidade_de_posicoes = m.deslocamento + std::max<std::size_t>(m.n_pregao, 32);
    // Candles are centred on whole positions, so the axis ends half a position after the last one:
    // 63.5 for 64 positions.
    m.fim_x = static_cast<double>(m.quantidade_de_posicoes) - 0.5;
    // The inverse of `posicao_da_barra`: it leads from a position to the index in `barras`, and
    // positions without a bar stay empty.
    m.mapa_de_posicoes.assign(m.quantidade_de_posicoes, std::nullopt);
    for (std::size_t i = 0; i < m.barras.size(); ++i) {
        const auto s = static_cast<std::size_t>(m.posicao_da_barra(i));
        if (s < m.mapa_de_posicoes.size()) m.mapa_de_posicoes[s] = i;
    }
    // Start values for when no bar is as late as the analysis: an empty range and the position
    // just after the session's bars. With 10 session bars and an offset of 32 that is position 42.
    m.primeira_desde_a_analise = m.barras.size();
    m.posicao_da_analise = m.n_pregao + m.deslocamento;
    for (std::size_t i = 0; i < m.barras.size(); ++i) {
        // A bar at exactly the analysis time counts as after it. Stopping at the first match
        // relies on the bars being in time order, previous session first.
        if (m.barras[i].hora >= a.registrada) {
            m.primeira_desde_a_analise = i;
            m.posicao_da_analise = static_cast<std::size_t>(m.posicao_da_barra(i));
            break;
        }
    }

    // The reversed infinities mark an empty range: the first finite value replaces both, and if
    // none comes `lo` stays above `hi`, which the test further down detects.
    double lo = INFINITY;
    double hi = -INFINITY;
    const auto alargar = [&](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    for (const data::Candle& c : m.barras) {
        alargar(c.minima);
        alargar(c.maxima);
    }
    for (const auto& p : a.pontos) alargar(p.preco);
    for (const auto& g : a.gatilhos) {
        alargar(g.nivel);
        if (g.invalida_em) alargar(*g.invalida_em);
    }
    // The analysis price enters the range only here, as a stand-by, with zero if it is not finite
    // either.
    if (!(lo <= hi)) {  // nothing finite at all
        lo = hi = std::isfinite(a.spot) ? a.spot : 0.0;
    }
    m.minimo = lo;
    m.maximo = hi;
    // Both grow with the range but have a floor, so a flat range still has some height. Prices
    // from 20 to 30 give a margin of 0.6 and a tolerance of 0.15.
    m.margem = std::max(0.06 * (hi - lo), 0.01);
    m.tolerancia = std::max(0.015 * (hi - lo), 0.000001);
    return m;
}

std::vector<std::string> textos_candles(std::span<const data::Candle> barras) {
    std::vector<std::string> r;
    r.reserve(barras.size());
    for (const data::Candle& c : barras) {
        r.push_back(fmt::format("{}\nabe {}  máx {}\nmín {}  fec {}", texto_dia_mes_hora(time_point_cast<nanoseconds>(c.hora)),
                                preco2(c.abertura), preco2(c.maxima), preco2(c.minima), preco2(c.fechamento)));
    }
    return r;
}

// No failure means no notice, even with an empty list. After a failure the text depends on whether
// any bar is stored.
std::optional<std::string> aviso_de_barras_guardadas(const BarrasDaAnalise& barras) {
    if (!barras.falha) return std::nullopt;
    const data::Candle* ultima = nullptr;
    for (const auto& [dia, candles] : barras.candles) {
        for (const data::Candle& c : candles) {
            // Compares every bar, so the result does not depend on the order of the days or of the
            // bars within them.
            if (!ultima || c.hora > ultima->hora) ultima = &c;
        }
    }
    if (!ultima) {
        return fmt::format("Os candles de {} não foram atualizados e não há candles guardados: {}", barras.ativo,
                           *barras.falha);
    }
    return fmt::format("O gráfico de {} não foi atualizado e mostra os candles guardados, até {}: {}", barras.ativo,
                       texto_dia_mes_hora(time_point_cast<nanoseconds>(ultima->hora)), *barras.falha);
}

// The order of the tests matters: a price the session opened beyond is reported as such even if it
// is also marked as touched. Only an untouched level depends on the clock, which decides between
// "ainda não foi tocado" and the final wording.
std::string resultado_do_ponto(const ia::PontoGravado& p, Data sessao, ia::DataHora agora) {
    if (!p.toque) return "ainda não conferido";
    if (p.toque->abriu_alem) return "o pregão abriu do outro lado deste preço: não houve disputa";
    if (p.toque->tocado) {
        return fmt::format("tocou às {} e {}", p.toque->hora ? texto_hora_minuto(*p.toque->hora) : std::string(),
                           p.toque->rompeu ? "rompeu" : "respeitou");
    }
    return sessao_ainda_aberta(sessao, agora) ? "ainda não foi tocado" : "não foi tocado";
}

// A trigger that fired is reported as fired whatever the other flags say; invalidation comes next,
// then a session that opened already past the level. A missing price shows as a dash and a missing
// time as empty text.
std::string resultado_do_gatilho(const ia::GatilhoGravado& g, Data sessao, ia::DataHora agora) {
    if (!g.disparo) return "ainda não conferido";
    const auto& d = *g.disparo;
    if (d.disparou) {
        return fmt::format("disparou às {} a {}", d.hora ? texto_hora_minuto(*d.hora) : std::string(),
                           d.preco ? preco2(*d.preco) : std::string("—"));
    }
    if (d.invalidado) return "invalidou antes de disparar";
    if (d.ja_estava) return "o pregão abriu já do lado do gatilho";
    return sessao_ainda_aberta(sessao, agora) ? "ainda não disparou" : "não disparou";
}

// Checks a level of the other session against the charted bars since the analysis. This only feeds
// notes and line strength; the recorded outcome of the level is left alone.
std::optional<ia::DataHora> toque_fora_do_grupo(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                double preco) {
    const data::Tocado t = data::avaliar_toque(preco, a.spot, m.desde_a_analise());
    if (t.tocado && t.hora) return t.hora;
    return std::nullopt;
}

namespace {

std::string linha_do_nome(const ia::GatilhoGravado& g) {
    if (g.pernas.empty()) return g.nome;
    std::string r = g.nome + " — ";
    for (std::size_t i = 0; i < g.pernas.size(); ++i) {
        if (i > 0) r += " + ";
        r += g.pernas[i].simbolo;
    }
    return r;
}

}  // namespace

// Makes one hover entry per level, plus a second one for a trigger that has an invalidation price.
// Each outcome is judged against the item's own session, which for items outside the main group is
// not the one on the chart.
std::vector<EntradaDoPonteiro> entradas_do_ponteiro(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                    ia::DataHora agora) {
    const std::string grafico = dia_e_mes(m.sessao_do_grafico);
    const std::string outra = dia_e_mes(m.outra_sessao);
    std::vector<EntradaDoPonteiro> r;
    r.reserve(a.pontos.size() + 2 * a.gatilhos.size());
    for (const auto& p : a.pontos) {
        std::string aviso;
        if (p.proximo != m.grupo_principal) {
            std::string nota;
            if (const auto hora = toque_fora_do_grupo(a, m, p.preco)) {
                nota = fmt::format("\no preço de {} já encostou aqui, às {} — não conta no placar deste nível, que se "
                                   "mede no pregão de {}",
                                   grafico, texto_hora_minuto(*hora), outra);
            }
            // The text brings its own line break, so a level of the main group, where it stays
            // empty, gets no blank line before its outcome.
            aviso = fmt::format("vale no pregão de {}, que não está neste gráfico{}\n", outra, nota);
        }
        r.push_back({p.preco, fmt::format("{} {}\nEsperado: {}\n{}\n{}{}", p.tipo, preco2(p.preco), p.esperado,
                                          p.porque, aviso, resultado_do_ponto(p, ia::sessao_do_item(a, p.proximo), agora))});
    }
    for (const auto& g : a.gatilhos) {
        const std::string resultado = resultado_do_gatilho(g, ia::sessao_do_item(a, g.proximo), agora);
        std::string fim = resultado;
        if (g.proximo != m.grupo_principal) {
            std::string nota;
            if (const auto hora = toque_fora_do_grupo(a, m, g.nivel)) {
                nota = fmt::format("o preço de {} já encostou neste nível, às {}\n", grafico, texto_hora_minuto(*hora));
            }
            fim = fmt::format("vale no pregão de {}, que não está neste gráfico\n{}{}", outra, nota, resultado);
        }
        const std::string cond = texto_da_condicao(g);
        r.push_back({g.nivel, fmt::format("gatilho: {}\n{}\n{}\n{}", cond, linha_do_nome(g), g.porque, fim)});
        if (g.invalida_em) {
            r.push_back({*g.invalida_em,
                         fmt::format("invalidação do gatilho {}\nfechar além daqui cancela a entrada", cond)});
        }
    }
    return r;
}

std::vector<EtiquetaDeNivel> etiquetas_de_nivel(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                                ChavesDoGrafico chaves, const ui::Paleta& p) {
    const std::string outra = dia_e_mes(m.outra_sessao);
    std::vector<EtiquetaDeNivel> lista;
    const auto por = [&](std::string texto, double preco, ui::Cor base, bool proximo) {
        // Labels outside the main group carry their session's date and a weaker colour, since the
        // charted bars do not decide them.
        if (proximo == m.grupo_principal) {
            lista.push_back({std::move(texto), preco, base, true});
        } else {
            lista.push_back({texto + " " + outra, preco, ui::escalar(base, 0.45f), false});
        }
    };
    if (chaves.referencia) lista.push_back({"referência", a.spot, p[papel::texto_fraco], true});
    for (const auto& pt : a.pontos) {
        // The side is decided by the price against the analysis price and not by `tipo`; a level
        // exactly at that price counts as resistance.
        const bool resistencia = pt.preco >= a.spot;
        if (resistencia ? chaves.resistencias : chaves.suportes) {
            por(pt.tipo, pt.preco, p[resistencia ? papel::vermelho : papel::verde], pt.proximo);
        }
    }
    if (chaves.gatilhos) {
        for (const auto& g : a.gatilhos) {
            por(g.acima ? "gatilho de alta" : "gatilho de baixa", g.nivel, p[papel::destaque], g.proximo);
            if (g.invalida_em) por("invalidação", *g.invalida_em, p[papel::vermelho], g.proximo);
        }
    }

    // Levels that read the same with two decimals share one label: 10.001 and 10.004 merge. The
    // first one in the list gives the price and the colour, so the reference, added first, wins
    // over a level at its price. `juntas` and `chaves_de_preco` grow together and share their
    // indexes.
    std::vector<EtiquetaDeNivel> juntas;
    std::vector<std::string> chaves_de_preco;
    for (auto& e : lista) {
        const std::string chave = preco2(e.preco);
        const auto it = std::ranges::find(chaves_de_preco, chave);
        if (it == chaves_de_preco.end()) {
            chaves_de_preco.push_back(chave);
            juntas.push_back(std::move(e));
            continue;
        }
        EtiquetaDeNivel& primeira = juntas[static_cast<std::size_t>(it - chaves_de_preco.begin())];
        bool ja_tem = false;
        // Compares whole parts between the separators, because a plain search would find a short
        // text inside a longer one. On the last part `fim` is `npos`, and `substr` cuts the huge
        // length down to what remains.
        for (std::size_t ini = 0;;) {
            const std::size_t fim = primeira.texto_da_etiqueta.find(" · ", ini);
            if (std::string_view(primeira.texto_da_etiqueta).substr(ini, fim - ini) == e.texto_da_etiqueta) {
                ja_tem = true;
                break;
            }
            if (fim == std::string::npos) break;
            ini = fim + std::string_view(" · ").size();
        }
        if (!ja_tem) primeira.texto_da_etiqueta += " · " + e.texto_da_etiqueta;
        // The merged label counts as main as soon as one of its levels does, though its colour
        // stays that of the first.
        primeira.principal = primeira.principal || e.principal;
    }
    std::ranges::stable_sort(juntas, [](const EtiquetaDeNivel& x, const EtiquetaDeNivel& y) { return x.preco > y.preco; });
    return juntas;
}

CabecalhoDoGrafico cabecalho_do_grafico(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m) {
    CabecalhoDoGrafico c;
    c.titulo = a.ticker + " · 15 min";
    c.sessoes = fmt::format("{} – {} · análise às {}", dia_e_mes(m.sessao_anterior), dia_mes_ano(m.sessao_do_grafico),
                            texto_hora_minuto(a.registrada));
    c.dica_das_sessoes = fmt::format("{} barras de {} e {} barras de {}.", m.n_anterior, dia_e_mes(m.sessao_anterior),
                                     m.n_pregao, dia_e_mes(m.sessao_do_grafico));
    // Both mixed texts stay empty when the plan has levels of one session only.
    if (m.misto) {
        c.misto = fmt::format("· níveis de {} em tom fraco", dia_e_mes(m.outra_sessao));
        c.dica_do_misto = fmt::format(
            "O gráfico é do pregão de {}: nenhuma barra dele responde pelos níveis de {}, que ficam aqui porque é com "
            "o plano inteiro à vista que se decide.",
            dia_e_mes(m.sessao_do_grafico), dia_e_mes(m.outra_sessao));
    }
    return c;
}

// `posicoes` holds indexes into `barras`, so the times and the texts must keep that same order and
// length. The entries are taken by value so that their texts can be moved.
MapaDePosicoes mapa_de_posicoes(const ModeloDoGrafico15Min& m, std::vector<EntradaDoPonteiro> entradas) {
    MapaDePosicoes r;
    r.posicoes = m.mapa_de_posicoes;
    r.horas_das_barras.reserve(m.barras.size());
    for (const data::Candle& c : m.barras) r.horas_das_barras.push_back(time_point_cast<nanoseconds>(c.hora));
    r.rotulos_das_barras = textos_candles(m.barras);
    r.niveis.reserve(entradas.size());
    for (auto& e : entradas) r.niveis.emplace_back(e.preco, std::move(e.texto));
    r.tolerancia = m.tolerancia;
    return r;
}

// Uses a box-plot shape as a candle: the quartiles are the body between open and close, and the
// extremes are the wicks. An open of 10 and a close of 9 give a body from 9 to 10 in red; an
// unchanged close takes the rising colour.
std::vector<ui::CaixaDoGrafico> caixas_dos_candles(const ModeloDoGrafico15Min& m, const ui::Paleta& p) {
    std::vector<ui::CaixaDoGrafico> r;
    r.reserve(m.barras.size());
    for (std::size_t i = 0; i < m.barras.size(); ++i) {
        const data::Candle& c = m.barras[i];
        ui::CaixaDoGrafico k;
        k.x = m.posicao_da_barra(i);
        k.minimo = c.minima;
        k.maximo = c.maxima;
        k.q1 = std::min(c.abertura, c.fechamento);
        k.q3 = std::max(c.abertura, c.fechamento);
        k.mediana = k.q1;  // the body's middle mark sits on its lower edge
        k.largura = 0.7;
        k.preenchimento = k.contorno = p[c.fechamento >= c.abertura ? papel::destaque_forte : papel::vermelho];
        r.push_back(std::move(k));
    }
    return r;
}

SeriesDoGrafico15Min series_do_grafico_15_min(const ia::Acompanhada& a, const ModeloDoGrafico15Min& m,
                                              ChavesDoGrafico chaves, const ui::Paleta& p) {
    SeriesDoGrafico15Min s;
    // Half a position to the left, so the line falls between two candles: a first later bar at 42
    // puts it at 41.5. At position 0 nothing precedes the analysis, so both the band and the
    // marker are left out.
    const double analise = static_cast<double>(m.posicao_da_analise) - 0.5;
    if (m.posicao_da_analise > 0) {
        s.faixa_ate = analise;
        s.cor_da_faixa = ui::escalar(p[papel::cinza], 0.1f);
    }
    if (m.n_anterior > 0) s.rotulos_de_pregao.push_back({m.sessao_anterior, -0.5});
    s.rotulos_de_pregao.push_back({m.sessao_do_grafico, static_cast<double>(m.deslocamento) - 0.5});

    s.caixas = caixas_dos_candles(m, p);

    if (m.posicao_da_analise > 0) {
        s.marcadores.push_back({"análise às " + texto_hora_minuto(a.registrada), analise, p[papel::ambar]});
    }
    // Left out when the analysis falls on the session's opening, where both markers would stand at
    // the same x, and when there are no earlier bars to separate.
    if (m.n_anterior > 0 && m.deslocamento != m.posicao_da_analise) {
        s.marcadores.push_back({"abertura de " + dia_e_mes(m.sessao_do_grafico),
                                static_cast<double>(m.deslocamento) - 0.5, ui::escalar(p[papel::cinza], 0.7f)});
    }

    if (chaves.referencia) {
        s.linhas.push_back({"preço da análise " + preco2(a.spot), a.spot, p[papel::cinza], 1.0f, true});
    }
    const std::string sufixo_fora = " de " + dia_e_mes(m.outra_sessao);
    for (const auto& pt : a.pontos) {
        const bool resistencia = pt.preco >= a.spot;
        if (!(resistencia ? chaves.resistencias : chaves.suportes)) continue;
        const ui::Cor base = p[resistencia ? papel::vermelho : papel::verde];
        const bool principal = pt.proximo == m.grupo_principal;
        LinhaDoPlano l{fmt::format("{}{} {}", pt.tipo, principal ? "" : sufixo_fora, preco2(pt.preco)), pt.preco,
                       ui::escalar(base, 0.5f), 1.0f, false};
        // Three strengths: a touched level of the main group gets the full colour and a thick
        // solid line; an untouched one stays at half strength, as does a level of the other
        // session that the charted price has reached; one it has not reached drops to 0.26.
        if (principal && pt.toque && pt.toque->tocado) {
            l.cor = base;
            l.espessura = 2.0f;
            l.solida = true;
        } else if (!principal && !toque_fora_do_grupo(a, m, pt.preco)) {
            l.cor = ui::escalar(base, 0.26f);
        }
        s.linhas.push_back(std::move(l));
    }
    if (chaves.gatilhos) {
        const ui::Cor base = p[papel::destaque_forte];
        for (const auto& g : a.gatilhos) {
            const bool principal = g.proximo == m.grupo_principal;
            const std::string sufixo = principal ? "" : sufixo_fora;
            LinhaDoPlano l{fmt::format("gatilho{} {} {}", sufixo, g.acima ? "acima de" : "abaixo de", preco2(g.nivel)),
                           g.nivel, ui::escalar(base, 0.55f), 2.0f, false};
            // The same idea for triggers: full colour once fired, and a thinner line for the other
            // session, fainter still when the charted price has not come to the level since the
            // analysis.
            if (principal && g.disparo && g.disparo->disparou) {
                l.cor = base;
                l.solida = true;
            } else if (!principal) {
                l.espessura = 1.0f;
                if (!toque_fora_do_grupo(a, m, g.nivel)) l.cor = ui::escalar(base, 0.3f);
            }
            s.linhas.push_back(std::move(l));
            if (g.invalida_em) {
                // The invalidation line depends only on the group, not on whether the trigger
                // fired or was invalidated.
                s.linhas.push_back({fmt::format("invalida{} em {}", sufixo, preco2(*g.invalida_em)), *g.invalida_em,
                                    principal ? p[papel::vermelho] : ui::escalar(p[papel::vermelho], 0.3f), 1.0f, false});
            }
        }
    }
    return s;
}

}  // namespace qor::app::telas::analise
