#include "futuros/arquivo.hpp"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::app::futuros {

namespace js = data::json;

namespace {

constexpr std::string_view kNomesTese[] = {"Faixa", "Rompimento"};
constexpr std::string_view kNomesAlvo[] = {"Virada", "MeioDaFaixa", "ParedeOposta"};
constexpr std::string_view kNomesMotivo[] = {"Alvo", "Stop", "ParedeMudou", "RegimeVirou", "Tempo", "Mao"};
constexpr std::string_view kNomesLado[] = {"Comprado", "Vendido"};

constexpr std::string_view kCamposCarteira[] = {"setup", "ligado", "desde", "operacoes", "ultimo_mapa",
                                                "ultimo_recado"};
constexpr std::string_view kCamposSetup[] = {
    "faixa",     "rompimento", "gatilho_pct",           "furo_pct",   "stop_pct",           "alvo",
    "alvo_r",    "faixa_minima_pct", "tolerancia_parede_pct", "fechar_se_regime_virar", "minutos_maximos",
    "espera_minutos", "risco_pct", "capital", "alavancagem_maxima", "taxa_pct", "escorregada_pct", "funding_pct"};
constexpr std::string_view kCamposOperacao[] = {"aberta", "mapa", "porque", "fim", "preco_saida", "motivo",
                                                "resultado"};
constexpr std::string_view kCamposAberta[] = {"quando", "lado",  "tese",   "preco",    "quantidade",
                                              "stop",   "alvo",  "parede", "amortecia"};
constexpr std::string_view kCamposMapa[] = {"quando", "spot", "parede_call", "parede_put", "virada", "qor_total"};

using js::guardar;

template <class E, std::size_t N>
js::Resultado<void> guardar_enum(js::Leitor& l, std::string_view tipo, const std::string_view (&nomes)[N], E& destino) {
    auto i = js::ler_enumeracao(l, tipo, nomes);
    if (!i) return std::unexpected(i.error());
    destino = static_cast<E>(*i);
    return {};
}

template <class E, std::size_t N>
std::string_view nome(const std::string_view (&nomes)[N], E v) {
    return nomes[static_cast<std::size_t>(v)];
}

// A record given as an array holds every field but those the type lets stop early.
js::Resultado<void> exigir_completo(js::Leitor& l, bool em_lista, std::uint64_t vistos, std::size_t campos,
                                    std::string_view tipo) {
    if (!em_lista || vistos == js::todos_os_campos(campos)) return {};
    return std::unexpected(l.erro(fmt::format("invalid length {}, expected {} with {} elements",
                                              std::popcount(vistos), tipo, campos)));
}

js::Resultado<bool> em_lista(js::Leitor& l) {
    auto t = l.espiar();
    if (!t) return std::unexpected(t.error());
    return *t == js::Leitor::Tipo::Lista;
}

void escrever_mapa(js::Escritor& e, const Mapa& m) {
    e.abrir_objeto();
    e.chave("quando");
    e.data_hora(m.quando);
    e.chave("spot");
    e.numero(m.spot);
    e.chave("parede_call");
    e.numero(m.parede_call);
    e.chave("parede_put");
    e.numero(m.parede_put);
    e.chave("virada");
    if (m.virada) {
        e.numero(*m.virada);
    } else {
        e.nulo();
    }
    e.chave("qor_total");
    e.numero(m.qor_total);
    e.fechar_objeto();
}

void escrever_opcional(js::Escritor& e, const std::optional<double>& v) {
    if (v) {
        e.numero(*v);
    } else {
        e.nulo();
    }
}

void escrever_setup(js::Escritor& e, const Setup& s) {
    e.abrir_objeto();
    e.chave("faixa");
    e.booleano(s.faixa);
    e.chave("rompimento");
    e.booleano(s.rompimento);
    e.chave("gatilho_pct");
    e.numero(s.gatilho_pct);
    e.chave("furo_pct");
    e.numero(s.furo_pct);
    e.chave("stop_pct");
    e.numero(s.stop_pct);
    e.chave("alvo");
    e.texto(nome(kNomesAlvo, s.alvo));
    e.chave("alvo_r");
    e.numero(s.alvo_r);
    e.chave("faixa_minima_pct");
    e.numero(s.faixa_minima_pct);
    e.chave("tolerancia_parede_pct");
    e.numero(s.tolerancia_parede_pct);
    e.chave("fechar_se_regime_virar");
    e.booleano(s.fechar_se_regime_virar);
    e.chave("minutos_maximos");
    e.inteiro_sem_sinal(s.minutos_maximos);
    e.chave("espera_minutos");
    e.inteiro_sem_sinal(s.espera_minutos);
    e.chave("risco_pct");
    e.numero(s.risco_pct);
    e.chave("capital");
    e.numero(s.capital);
    e.chave("alavancagem_maxima");
    e.numero(s.alavancagem_maxima);
    e.chave("taxa_pct");
    e.numero(s.taxa_pct);
    e.chave("escorregada_pct");
    e.numero(s.escorregada_pct);
    e.chave("funding_pct");
    e.numero(s.funding_pct);
    e.fechar_objeto();
}

void escrever_operacao(js::Escritor& e, const Operacao& o) {
    const Aberta& a = o.aberta;
    e.abrir_objeto();
    e.chave("aberta");
    e.abrir_objeto();
    e.chave("quando");
    e.data_hora(a.quando);
    e.chave("lado");
    e.texto(nome(kNomesLado, a.lado));
    e.chave("tese");
    e.texto(nome(kNomesTese, a.tese));
    e.chave("preco");
    e.numero(a.preco);
    e.chave("quantidade");
    e.numero(a.quantidade);
    e.chave("stop");
    e.numero(a.stop);
    e.chave("alvo");
    e.numero(a.alvo);
    e.chave("parede");
    e.numero(a.parede);
    e.chave("amortecia");
    e.booleano(a.amortecia);
    e.fechar_objeto();
    e.chave("mapa");
    escrever_mapa(e, o.mapa);
    e.chave("porque");
    e.texto(o.porque);
    e.chave("fim");
    if (o.fim) {
        e.data_hora(*o.fim);
    } else {
        e.nulo();
    }
    e.chave("preco_saida");
    escrever_opcional(e, o.preco_saida);
    e.chave("motivo");
    if (o.motivo) {
        e.texto(nome(kNomesMotivo, *o.motivo));
    } else {
        e.nulo();
    }
    e.chave("resultado");
    escrever_opcional(e, o.resultado);
    e.fechar_objeto();
}

bool mapa_finito(const Mapa& m) {
    return std::isfinite(m.spot) && std::isfinite(m.parede_call) && std::isfinite(m.parede_put) &&
           std::isfinite(m.qor_total);
}

bool finito(const std::optional<double>& v) { return !v || std::isfinite(*v); }

bool setup_finito(const Setup& s) {
    for (double v : {s.gatilho_pct, s.furo_pct, s.stop_pct, s.alvo_r, s.faixa_minima_pct, s.tolerancia_parede_pct,
                     s.risco_pct, s.capital, s.alavancagem_maxima, s.taxa_pct, s.escorregada_pct, s.funding_pct}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// The first number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    if (!setup_finito(c.setup)) return std::string("um parâmetro do setup tem um número inválido");
    for (const Operacao& o : c.operacoes) {
        const Aberta& a = o.aberta;
        const bool ok = std::isfinite(a.preco) && std::isfinite(a.quantidade) && std::isfinite(a.stop) &&
                        std::isfinite(a.alvo) && std::isfinite(a.parede) && mapa_finito(o.mapa) &&
                        finito(o.preco_saida) && finito(o.resultado);
        if (!ok) return fmt::format("a operação aberta em {} tem um número inválido", js::texto_data_hora(a.quando));
    }
    return std::nullopt;
}

js::Resultado<Mapa> ler_mapa(js::Leitor& l) {
    auto lista = em_lista(l);
    if (!lista) return std::unexpected(lista.error());
    Mapa m;
    constexpr std::uint64_t kObrigatorios = js::todos_os_campos(6) & ~(1ULL << 4);
    auto r = js::ler_registro(l, "struct Mapa", kCamposMapa, kObrigatorios, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_data_hora(), m.quando);
            case 1: return guardar(l.ler_numero_estrito(), m.spot);
            case 2: return guardar(l.ler_numero_estrito(), m.parede_call);
            case 3: return guardar(l.ler_numero_estrito(), m.parede_put);
            case 4: return guardar(js::ler_numero_opcional(l), m.virada);
            default: return guardar(l.ler_numero_estrito(), m.qor_total);
        }
    });
    if (!r) return std::unexpected(r.error());
    if (auto c = exigir_completo(l, *lista, *r, 6, "struct Mapa"); !c) return std::unexpected(c.error());
    return m;
}

js::Resultado<Aberta> ler_aberta(js::Leitor& l) {
    Aberta a;
    auto r = js::ler_registro(l, "struct Aberta", kCamposAberta, js::todos_os_campos(9),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_data_hora(), a.quando);
                                      case 1: return guardar_enum(l, "enum Lado", kNomesLado, a.lado);
                                      case 2: return guardar_enum(l, "enum Tese", kNomesTese, a.tese);
                                      case 3: return guardar(l.ler_numero_estrito(), a.preco);
                                      case 4: return guardar(l.ler_numero_estrito(), a.quantidade);
                                      case 5: return guardar(l.ler_numero_estrito(), a.stop);
                                      case 6: return guardar(l.ler_numero_estrito(), a.alvo);
                                      case 7: return guardar(l.ler_numero_estrito(), a.parede);
                                      default: return guardar(l.ler_booleano(), a.amortecia);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return a;
}

js::Resultado<Operacao> ler_operacao(js::Leitor& l) {
    auto lista = em_lista(l);
    if (!lista) return std::unexpected(lista.error());
    Operacao o;
    auto r = js::ler_registro(
        l, "struct Operacao", kCamposOperacao, js::todos_os_campos(3), [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: return guardar(ler_aberta(l), o.aberta);
                case 1: return guardar(ler_mapa(l), o.mapa);
                case 2: return guardar(l.ler_texto(), o.porque);
                case 3: return guardar(js::ler_data_hora_opcional(l), o.fim);
                case 4: return guardar(js::ler_numero_opcional(l), o.preco_saida);
                case 5: {
                    auto m = js::ler_opcional<Motivo>(l, [](js::Leitor& x) -> js::Resultado<Motivo> {
                        auto i = js::ler_enumeracao(x, "enum Motivo", kNomesMotivo);
                        if (!i) return std::unexpected(i.error());
                        return static_cast<Motivo>(*i);
                    });
                    return guardar(std::move(m), o.motivo);
                }
                default: return guardar(js::ler_numero_opcional(l), o.resultado);
            }
        });
    if (!r) return std::unexpected(r.error());
    if (auto c = exigir_completo(l, *lista, *r, 7, "struct Operacao"); !c) return std::unexpected(c.error());
    return o;
}

js::Resultado<Setup> ler_parametros(js::Leitor& l) {
    Setup s;
    auto r = js::ler_registro(l, "struct Setup", kCamposSetup, 0, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_booleano(), s.faixa);
            case 1: return guardar(l.ler_booleano(), s.rompimento);
            case 2: return guardar(l.ler_numero_estrito(), s.gatilho_pct);
            case 3: return guardar(l.ler_numero_estrito(), s.furo_pct);
            case 4: return guardar(l.ler_numero_estrito(), s.stop_pct);
            case 5: return guardar_enum(l, "enum Alvo", kNomesAlvo, s.alvo);
            case 6: return guardar(l.ler_numero_estrito(), s.alvo_r);
            case 7: return guardar(l.ler_numero_estrito(), s.faixa_minima_pct);
            case 8: return guardar(l.ler_numero_estrito(), s.tolerancia_parede_pct);
            case 9: return guardar(l.ler_booleano(), s.fechar_se_regime_virar);
            case 10: return guardar(l.ler_u64(), s.minutos_maximos);
            case 11: return guardar(l.ler_u64(), s.espera_minutos);
            case 12: return guardar(l.ler_numero_estrito(), s.risco_pct);
            case 13: return guardar(l.ler_numero_estrito(), s.capital);
            case 14: return guardar(l.ler_numero_estrito(), s.alavancagem_maxima);
            case 15: return guardar(l.ler_numero_estrito(), s.taxa_pct);
            case 16: return guardar(l.ler_numero_estrito(), s.escorregada_pct);
            default: return guardar(l.ler_numero_estrito(), s.funding_pct);
        }
    });
    if (!r) return std::unexpected(r.error());
    return s;
}

}  // namespace

std::filesystem::path caminho_do_setup() { return pasta_de_estado() / "futuros-qor.json"; }

std::string texto_do_setup(const Carteira& c) {
    js::Escritor e;
    e.abrir_objeto();
    e.chave("setup");
    escrever_setup(e, c.setup);
    e.chave("ligado");
    e.booleano(c.ligado);
    e.chave("desde");
    if (c.desde) {
        e.data_hora(*c.desde);
    } else {
        e.nulo();
    }
    e.chave("operacoes");
    e.abrir_lista();
    for (const Operacao& o : c.operacoes) escrever_operacao(e, o);
    e.fechar_lista();
    e.chave("ultimo_mapa");
    if (c.ultimo_mapa && mapa_finito(*c.ultimo_mapa)) {
        escrever_mapa(e, *c.ultimo_mapa);
    } else {
        e.nulo();
    }
    e.chave("ultimo_recado");
    e.texto(c.ultimo_recado);
    e.fechar_objeto();
    return std::move(e).texto();
}

js::Resultado<Carteira> ler_setup(std::string_view texto) {
    return js::ler_documento<Carteira>(texto, [](js::Leitor& l) -> js::Resultado<Carteira> {
        Carteira c;
        auto r = js::ler_registro(l, "struct Carteira", kCamposCarteira, 0, [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: return guardar(ler_parametros(l), c.setup);
                case 1: return guardar(l.ler_booleano(), c.ligado);
                case 2: return guardar(js::ler_data_hora_opcional(l), c.desde);
                case 3: return guardar(js::ler_lista<Operacao>(l, ler_operacao), c.operacoes);
                case 4: return guardar(js::ler_opcional<Mapa>(l, ler_mapa), c.ultimo_mapa);
                default: return guardar(l.ler_texto(), c.ultimo_recado);
            }
        });
        if (!r) return std::unexpected(r.error());
        return c;
    });
}

EstadoLido<Carteira> carregar(const std::filesystem::path& caminho) {
    return carregar_arquivo_de_estado(caminho, ler_setup, Carteira{});
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    if (auto invalido = numero_invalido(carteira)) return std::unexpected(*invalido);
    return gravar_arquivo_de_estado(caminho, texto_do_setup(carteira));
}

}  // namespace qor::app::futuros
