#include "pontas/arquivo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::app::pontas {

namespace js = data::json;

namespace {

constexpr std::string_view kNomesLados[] = {"AsDuas", "SoComprado", "SoVendido"};
constexpr std::string_view kNomesMotivo[] = {"Alvo", "Stop", "Tempo", "Mao"};
constexpr std::string_view kNomesLado[] = {"Comprado", "Vendido"};

constexpr std::string_view kCamposSetup[] = {
    "minutos", "alvo_pct", "stop_pct",           "lados",          "recuo_pct",      "furo_pct",
    "distancia_minima_pct", "minutos_maximos", "risco_pct", "capital", "alavancagem_maxima",
    "taxa_maker_pct", "taxa_taker_pct", "escorregada_pct", "funding_pct"};
constexpr std::string_view kCamposArmadas[] = {"candle", "maxima", "minima", "compra", "venda", "recado"};
constexpr std::string_view kCamposAberta[] = {"quando", "lado", "preco", "quantidade", "stop", "alvo"};
constexpr std::string_view kCamposOperacao[] = {"aberta", "candle",    "maxima",  "minima",
                                                "porque", "fim",       "preco_saida", "motivo",
                                                "resultado", "apurado", "inicio_ms", "taxas"};
constexpr std::string_view kCamposCarteira[] = {"setup",         "ligado",           "desde",
                                                "operacoes",     "candles_sem_execucao", "candles_ambiguos",
                                                "ultimo_recado", "ultimo_preco",     "no_livro",
                                                "negocios_desde_ms"};

constexpr std::string_view kRecadoDaRestauracao =
    "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de novo quando "
    "quiser que ele mande ordem. O que estiver no livro da Binance continua lá.";

using js::guardar;

template <class E>
js::Resultado<void> guardar_enum(js::Resultado<std::size_t> r, E& destino) {
    if (!r) return std::unexpected(r.error());
    destino = static_cast<E>(*r);
    return {};
}

void escrever_setup(js::Escritor& e, const Setup& s) {
    e.abrir_objeto();
    e.chave("minutos");
    e.inteiro_sem_sinal(s.minutos);
    e.chave("alvo_pct");
    e.numero(s.alvo_pct);
    e.chave("stop_pct");
    e.numero(s.stop_pct);
    e.chave("lados");
    e.texto(kNomesLados[static_cast<std::size_t>(s.lados)]);
    e.chave("recuo_pct");
    e.numero(s.recuo_pct);
    e.chave("furo_pct");
    e.numero(s.furo_pct);
    e.chave("distancia_minima_pct");
    e.numero(s.distancia_minima_pct);
    e.chave("minutos_maximos");
    e.inteiro(s.minutos_maximos);
    e.chave("risco_pct");
    e.numero(s.risco_pct);
    e.chave("capital");
    e.numero(s.capital);
    e.chave("alavancagem_maxima");
    e.numero(s.alavancagem_maxima);
    e.chave("taxa_maker_pct");
    e.numero(s.taxa_maker_pct);
    e.chave("taxa_taker_pct");
    e.numero(s.taxa_taker_pct);
    e.chave("escorregada_pct");
    e.numero(s.escorregada_pct);
    e.chave("funding_pct");
    e.numero(s.funding_pct);
    e.fechar_objeto();
}

void escrever_armadas(js::Escritor& e, const Armadas& a) {
    e.abrir_objeto();
    e.chave("candle");
    e.data_hora(a.candle);
    e.chave("maxima");
    e.numero(a.maxima);
    e.chave("minima");
    e.numero(a.minima);
    e.chave("compra");
    e.numero_ou_nulo(a.compra);
    e.chave("venda");
    e.numero_ou_nulo(a.venda);
    e.chave("recado");
    e.texto(a.recado);
    e.fechar_objeto();
}

void escrever_operacao(js::Escritor& e, const Operacao& o) {
    e.abrir_objeto();
    e.chave("aberta");
    e.abrir_objeto();
    e.chave("quando");
    e.data_hora(o.aberta.quando);
    e.chave("lado");
    e.texto(kNomesLado[static_cast<std::size_t>(o.aberta.lado)]);
    e.chave("preco");
    e.numero(o.aberta.preco);
    e.chave("quantidade");
    e.numero(o.aberta.quantidade);
    e.chave("stop");
    e.numero(o.aberta.stop);
    e.chave("alvo");
    e.numero(o.aberta.alvo);
    e.fechar_objeto();
    e.chave("candle");
    e.data_hora(o.candle);
    e.chave("maxima");
    e.numero(o.maxima);
    e.chave("minima");
    e.numero(o.minima);
    e.chave("porque");
    e.texto(o.porque);
    e.chave("fim");
    e.data_hora_ou_nulo(o.fim);
    e.chave("preco_saida");
    e.numero_ou_nulo(o.preco_saida);
    e.chave("motivo");
    if (o.motivo) {
        e.texto(kNomesMotivo[static_cast<std::size_t>(*o.motivo)]);
    } else {
        e.nulo();
    }
    e.chave("resultado");
    e.numero_ou_nulo(o.resultado);
    e.chave("apurado");
    e.booleano(o.apurado);
    e.chave("inicio_ms");
    e.inteiro_sem_sinal(o.inicio_ms);
    e.chave("taxas");
    e.numero_ou_nulo(o.taxas);
    e.fechar_objeto();
}

// A number field also reads an integer; null is a wrong type.
js::Resultado<double> numero(js::Leitor& l) { return l.ler_numero_estrito(); }

js::Resultado<Setup> ler_setup(js::Leitor& l) {
    Setup s;
    auto r = js::ler_registro(l, "struct Setup", kCamposSetup, 0, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_u32(), s.minutos);
            case 1: return guardar(numero(l), s.alvo_pct);
            case 2: return guardar(numero(l), s.stop_pct);
            case 3: return guardar_enum(js::ler_enumeracao(l, "enum Lados", kNomesLados), s.lados);
            case 4: return guardar(numero(l), s.recuo_pct);
            case 5: return guardar(numero(l), s.furo_pct);
            case 6: return guardar(numero(l), s.distancia_minima_pct);
            case 7: return guardar(l.ler_i64(), s.minutos_maximos);
            case 8: return guardar(numero(l), s.risco_pct);
            case 9: return guardar(numero(l), s.capital);
            case 10: return guardar(numero(l), s.alavancagem_maxima);
            case 11: return guardar(numero(l), s.taxa_maker_pct);
            case 12: return guardar(numero(l), s.taxa_taker_pct);
            case 13: return guardar(numero(l), s.escorregada_pct);
            default: return guardar(numero(l), s.funding_pct);
        }
    });
    if (!r) return std::unexpected(r.error());
    return s;
}

js::Resultado<Armadas> ler_armadas(js::Leitor& l) {
    Armadas a;
    constexpr std::uint64_t kObrigatorios = (1ULL << 0) | (1ULL << 1) | (1ULL << 2) | (1ULL << 5);
    // The array form must hold all six values: `compra` and `venda` may be null there, not left off.
    auto forma = l.espiar();
    if (!forma) return std::unexpected(forma.error());
    const std::uint64_t obrigatorios =
        *forma == js::Leitor::Tipo::Lista ? js::todos_os_campos(6) : kObrigatorios;
    auto r = js::ler_registro(l, "struct Armadas", kCamposArmadas, obrigatorios,
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_data_hora(), a.candle);
                                      case 1: return guardar(numero(l), a.maxima);
                                      case 2: return guardar(numero(l), a.minima);
                                      case 3: return guardar(js::ler_numero_opcional(l), a.compra);
                                      case 4: return guardar(js::ler_numero_opcional(l), a.venda);
                                      default: return guardar(l.ler_texto(), a.recado);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return a;
}

js::Resultado<Aberta> ler_aberta(js::Leitor& l) {
    Aberta a;
    auto r = js::ler_registro(l, "struct Aberta", kCamposAberta, js::todos_os_campos(6),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_data_hora(), a.quando);
                                      case 1: return guardar_enum(js::ler_enumeracao(l, "enum Lado", kNomesLado), a.lado);
                                      case 2: return guardar(numero(l), a.preco);
                                      case 3: return guardar(numero(l), a.quantidade);
                                      case 4: return guardar(numero(l), a.stop);
                                      default: return guardar(numero(l), a.alvo);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return a;
}

js::Resultado<std::optional<Motivo>> ler_motivo_opcional(js::Leitor& l) {
    return js::ler_opcional<Motivo>(l, [](js::Leitor& x) -> js::Resultado<Motivo> {
        auto i = js::ler_enumeracao(x, "enum Motivo", kNomesMotivo);
        if (!i) return std::unexpected(i.error());
        return static_cast<Motivo>(*i);
    });
}

js::Resultado<Operacao> ler_operacao(js::Leitor& l) {
    Operacao o;
    // The first five keys are required; the others may be missing (none, false, 0).
    constexpr std::uint64_t kObrigatorios = js::todos_os_campos(5);
    auto forma = l.espiar();
    if (!forma) return std::unexpected(forma.error());
    // In the array form only `apurado`, `inicio_ms` and `taxas` may be left off at the end.
    const std::uint64_t obrigatorios = *forma == js::Leitor::Tipo::Lista ? js::todos_os_campos(9) : kObrigatorios;
    auto r = js::ler_registro(l, "struct Operacao", kCamposOperacao, obrigatorios,
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(ler_aberta(l), o.aberta);
                                      case 1: return guardar(l.ler_data_hora(), o.candle);
                                      case 2: return guardar(numero(l), o.maxima);
                                      case 3: return guardar(numero(l), o.minima);
                                      case 4: return guardar(l.ler_texto(), o.porque);
                                      case 5: return guardar(js::ler_data_hora_opcional(l), o.fim);
                                      case 6: return guardar(js::ler_numero_opcional(l), o.preco_saida);
                                      case 7: return guardar(ler_motivo_opcional(l), o.motivo);
                                      case 8: return guardar(js::ler_numero_opcional(l), o.resultado);
                                      case 9: return guardar(l.ler_booleano(), o.apurado);
                                      case 10: return guardar(l.ler_u64(), o.inicio_ms);
                                      default: return guardar(js::ler_numero_opcional(l), o.taxas);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return o;
}

bool finito(const std::optional<double>& v) { return !v || std::isfinite(*v); }

// The first stored number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    const Setup& s = c.setup;
    for (double v : {s.alvo_pct, s.stop_pct, s.recuo_pct, s.furo_pct, s.distancia_minima_pct, s.risco_pct, s.capital,
                     s.alavancagem_maxima, s.taxa_maker_pct, s.taxa_taker_pct, s.escorregada_pct, s.funding_pct}) {
        if (!std::isfinite(v)) return std::string("um parâmetro do setup não é um número válido");
    }
    if (!std::isfinite(c.ultimo_preco)) return std::string("o último preço lido não é um número válido");
    if (c.no_livro && !(std::isfinite(c.no_livro->maxima) && std::isfinite(c.no_livro->minima) &&
                        finito(c.no_livro->compra) && finito(c.no_livro->venda))) {
        return std::string("as pontas no livro têm um número inválido");
    }
    for (std::size_t i = 0; i < c.operacoes.size(); ++i) {
        const Operacao& o = c.operacoes[i];
        const Aberta& a = o.aberta;
        const bool ok = std::isfinite(a.preco) && std::isfinite(a.quantidade) && std::isfinite(a.stop) &&
                        std::isfinite(a.alvo) && std::isfinite(o.maxima) && std::isfinite(o.minima) &&
                        finito(o.preco_saida) && finito(o.resultado) && finito(o.taxas);
        if (!ok) return fmt::format("a operação {} tem um número inválido", i + 1);
    }
    return std::nullopt;
}

}  // namespace

const char* texto_do_motivo(Motivo m) {
    switch (m) {
        case Motivo::Alvo: return "alvo";
        case Motivo::Stop: return "stop";
        case Motivo::Tempo: return "tempo";
        case Motivo::Mao: return "à mão";
    }
    return "";
}

Operacao* Carteira::operacao_aberta() {
    return !operacoes.empty() && operacoes.back().em_aberto() ? &operacoes.back() : nullptr;
}

const Operacao* Carteira::operacao_aberta() const {
    return !operacoes.empty() && operacoes.back().em_aberto() ? &operacoes.back() : nullptr;
}

bool mesmo_registro_gravado(const Carteira& a, const Carteira& b) {
    return a.setup == b.setup && a.ligado == b.ligado && a.desde == b.desde && a.operacoes == b.operacoes &&
           a.candles_sem_execucao == b.candles_sem_execucao && a.candles_ambiguos == b.candles_ambiguos &&
           a.ultimo_recado == b.ultimo_recado && a.ultimo_preco == b.ultimo_preco && a.no_livro == b.no_livro &&
           a.negocios_desde_ms == b.negocios_desde_ms;
}

std::filesystem::path caminho_das_pontas(bool modo_real) {
    return pasta_de_estado() / (modo_real ? "pontas-btc-real.json" : "pontas-btc.json");
}

std::string texto_das_pontas(const Carteira& c) {
    js::Escritor e;
    e.abrir_objeto();
    e.chave("setup");
    escrever_setup(e, c.setup);
    e.chave("ligado");
    e.booleano(c.ligado);
    e.chave("desde");
    e.data_hora_ou_nulo(c.desde);
    e.chave("operacoes");
    e.abrir_lista();
    for (const Operacao& o : c.operacoes) escrever_operacao(e, o);
    e.fechar_lista();
    e.chave("candles_sem_execucao");
    e.inteiro_sem_sinal(c.candles_sem_execucao);
    e.chave("candles_ambiguos");
    e.inteiro_sem_sinal(c.candles_ambiguos);
    e.chave("ultimo_recado");
    e.texto(c.ultimo_recado);
    e.chave("ultimo_preco");
    e.numero(c.ultimo_preco);
    e.chave("no_livro");
    if (c.no_livro) {
        escrever_armadas(e, *c.no_livro);
    } else {
        e.nulo();
    }
    e.chave("negocios_desde_ms");
    e.inteiro_sem_sinal(c.negocios_desde_ms);
    e.fechar_objeto();
    return std::move(e).texto();
}

js::Resultado<Carteira> ler_pontas(std::string_view texto) {
    return js::ler_documento<Carteira>(texto, [](js::Leitor& l) -> js::Resultado<Carteira> {
        Carteira c;
        auto r = js::ler_registro(l, "struct Carteira", kCamposCarteira, 0, [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: return guardar(ler_setup(l), c.setup);
                case 1: return guardar(l.ler_booleano(), c.ligado);
                case 2: return guardar(js::ler_data_hora_opcional(l), c.desde);
                case 3: return guardar(js::ler_lista<Operacao>(l, ler_operacao), c.operacoes);
                case 4: return guardar(l.ler_u64(), c.candles_sem_execucao);
                case 5: return guardar(l.ler_u64(), c.candles_ambiguos);
                case 6: return guardar(l.ler_texto(), c.ultimo_recado);
                case 7: return guardar(numero(l), c.ultimo_preco);
                case 8: return guardar(js::ler_opcional<Armadas>(l, ler_armadas), c.no_livro);
                default: return guardar(l.ler_u64(), c.negocios_desde_ms);
            }
        });
        if (!r) return std::unexpected(r.error());
        return c;
    });
}

EstadoLido<Carteira> carregar(bool modo_real) { return carregar(modo_real, caminho_das_pontas(modo_real)); }

EstadoLido<Carteira> carregar(bool modo_real, const std::filesystem::path& caminho) {
    EstadoLido<Carteira> lido = carregar_arquivo_de_estado(caminho, ler_pontas, Carteira{});
    Carteira& c = lido.registro;
    c.modo_real = modo_real;
    if (modo_real && c.ligado) {
        // Back switched off on purpose: nothing is sent until the user switches it on again.
        // The resting tips stay known, so a fill of one of them is still taken as ours.
        c.ligado = false;
        c.desde.reset();
        c.ultimo_recado = std::string(kRecadoDaRestauracao);
    }
    return lido;
}

std::expected<void, std::string> gravar(const Carteira& carteira) {
    return gravar(carteira, caminho_das_pontas(carteira.modo_real));
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    if (auto invalido = numero_invalido(carteira)) return std::unexpected(*invalido);
    return gravar_arquivo_de_estado(caminho, texto_das_pontas(carteira));
}

}  // namespace qor::app::pontas
