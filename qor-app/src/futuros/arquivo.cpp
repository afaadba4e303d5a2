/*
 * Turns the setup's whole state into JSON text and back. Tables for the map, the entry, the trade
 * and the parameters are nested into kArquivo, to which the public functions pass their arguments.
 * Numbers that are not finite are treated in two ways: in a parameter or a recorded trade
 * numero_invalido reports them, while in the last map UltimoMapa writes null instead. The tables
 * are built from one another in order, so each must stay above its first use.
 */
#include "futuros/arquivo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "ajustes/campos_de_estado.hpp"

namespace qor::app::futuros {

namespace js = data::json;

namespace {

constexpr std::string_view kNomesTese[] = {"Faixa", "Rompimento"};
constexpr std::string_view kNomesAlvo[] = {"Virada", "MeioDaFaixa", "ParedeOposta"};
// Matched by position to Motivo, as the other lists are to their enumerations, so a new reason
// goes in the same place in both. These are the stored names, apart from the user's texts in
// texto_do_motivo.
constexpr std::string_view kNomesMotivo[] = {"Alvo", "Stop", "ParedeMudou", "RegimeVirou", "Tempo", "Mao"};
constexpr std::string_view kNomesLado[] = {"Comprado", "Vendido"};

// Checks the map's four required numbers; virada is optional in the record and is not looked at
// here.
bool mapa_finito(const Mapa& m) {
    return std::isfinite(m.spot) && std::isfinite(m.parede_call) && std::isfinite(m.parede_put) &&
           std::isfinite(m.qor_total);
}

bool setup_finito(const Setup& s) {
    // Holds every double of Setup by hand: a new one must be added here too, or a value that is
    // not finite would go unreported.
    for (double v : {s.gatilho_pct, s.furo_pct, s.stop_pct, s.alvo_r, s.faixa_minima_pct, s.tolerancia_parede_pct,
                     s.risco_pct, s.capital, s.alavancagem_maxima, s.taxa_pct, s.escorregada_pct, s.funding_pct}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// The first number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    // The parameters are checked first, so their message wins when a trade is bad as well.
    if (!setup_finito(c.setup)) return std::string("um parâmetro do setup tem um número inválido");
    for (const Operacao& o : c.operacoes) {
        const Aberta& a = o.aberta;
        // The exit price and the result are optional, absent while the trade is open, so they go
        // through estado::finito instead of std::isfinite.
        const bool ok = std::isfinite(a.preco) && std::isfinite(a.quantidade) && std::isfinite(a.stop) &&
                        std::isfinite(a.alvo) && std::isfinite(a.parede) && mapa_finito(o.mapa) &&
                        estado::finito(o.preco_saida) && estado::finito(o.resultado);
        if (!ok) return fmt::format("a operação aberta em {} tem um número inválido", js::texto_data_hora(a.quando));
    }
    return std::nullopt;
}

// A record given as an array holds every field.
const auto kMapa = estado::registro_em_lista<Mapa>(
    "struct Mapa", js::todos_os_campos(6) & ~(1ULL << 4), js::todos_os_campos(6), estado::campo("quando", &Mapa::quando),
    estado::campo("spot", &Mapa::spot), estado::campo("parede_call", &Mapa::parede_call),
    estado::campo("parede_put", &Mapa::parede_put), estado::campo("virada", &Mapa::virada),
    estado::campo("qor_total", &Mapa::qor_total));

// The last map read is only a hint: one that is not finite is kept as none.
struct UltimoMapa {
    void escrever(js::Escritor& e, const std::optional<Mapa>& m) const {
        // numero_invalido does not look at ultimo_mapa, so this test alone keeps a bad map out of
        // the file, and the trades are still saved.
        if (m && mapa_finito(*m)) {
            kMapa.escrever(e, *m);
        } else {
            e.nulo();
        }
    }
    // Reads null back as no map, which matches what escrever writes for an absent or bad one.
    js::Resultado<std::optional<Mapa>> ler(js::Leitor& l) const { return estado::opcional(kMapa).ler(l); }
};

// All nine fields are required: an entry without its stop or quantity could not be followed.
const auto kAberta = estado::registro<Aberta>(
    "struct Aberta", js::todos_os_campos(9), estado::campo("quando", &Aberta::quando),
    estado::campo("lado", &Aberta::lado, estado::enumeracao<Lado>("enum Lado", kNomesLado)),
    estado::campo("tese", &Aberta::tese, estado::enumeracao<Tese>("enum Tese", kNomesTese)),
    estado::campo("preco", &Aberta::preco), estado::campo("quantidade", &Aberta::quantidade),
    estado::campo("stop", &Aberta::stop), estado::campo("alvo", &Aberta::alvo), estado::campo("parede", &Aberta::parede),
    estado::campo("amortecia", &Aberta::amortecia));

// As an object, a trade needs only its first three fields (aberta, mapa, porque; mask 1 + 2 + 4 =
// 7), since the other four describe an exit that may not have happened. As an array it needs all
// seven, because position alone tells the fields apart.
const auto kOperacao = estado::registro_em_lista<Operacao>(
    "struct Operacao", js::todos_os_campos(3), js::todos_os_campos(7), estado::campo("aberta", &Operacao::aberta, kAberta),
    estado::campo("mapa", &Operacao::mapa, kMapa), estado::campo("porque", &Operacao::porque),
    estado::campo("fim", &Operacao::fim), estado::campo("preco_saida", &Operacao::preco_saida),
    estado::campo("motivo", &Operacao::motivo,
                  estado::opcional(estado::enumeracao<Motivo>("enum Motivo", kNomesMotivo))),
    estado::campo("resultado", &Operacao::resultado));

// No parameter is required: a file with only "stop_pct": 0.8 reads with that value and keeps, for
// example, gatilho_pct at 0.35.
const auto kSetup = estado::registro<Setup>(
    "struct Setup", 0, estado::campo("faixa", &Setup::faixa), estado::campo("rompimento", &Setup::rompimento),
    estado::campo("gatilho_pct", &Setup::gatilho_pct), estado::campo("furo_pct", &Setup::furo_pct),
    estado::campo("stop_pct", &Setup::stop_pct),
    estado::campo("alvo", &Setup::alvo, estado::enumeracao<Alvo>("enum Alvo", kNomesAlvo)),
    estado::campo("alvo_r", &Setup::alvo_r), estado::campo("faixa_minima_pct", &Setup::faixa_minima_pct),
    estado::campo("tolerancia_parede_pct", &Setup::tolerancia_parede_pct),
    estado::campo("fechar_se_regime_virar", &Setup::fechar_se_regime_virar),
    estado::campo("minutos_maximos", &Setup::minutos_maximos), estado::campo("espera_minutos", &Setup::espera_minutos),
    estado::campo("risco_pct", &Setup::risco_pct), estado::campo("capital", &Setup::capital),
    estado::campo("alavancagem_maxima", &Setup::alavancagem_maxima), estado::campo("taxa_pct", &Setup::taxa_pct),
    estado::campo("escorregada_pct", &Setup::escorregada_pct), estado::campo("funding_pct", &Setup::funding_pct));

// The zero mask lets any key of the state be missing. Each nested record still applies its own
// mask, so a trade present in operacoes must have its required fields.
const auto kArquivo = estado::arquivo<Carteira>(
    estado::registro<Carteira>(
        "struct Carteira", 0, estado::campo("setup", &Carteira::setup, kSetup), estado::campo("ligado", &Carteira::ligado),
        estado::campo("desde", &Carteira::desde), estado::campo("operacoes", &Carteira::operacoes, estado::lista(kOperacao)),
        estado::campo("ultimo_mapa", &Carteira::ultimo_mapa, UltimoMapa{}),
        estado::campo("ultimo_recado", &Carteira::ultimo_recado)),
    numero_invalido);

}  // namespace

std::filesystem::path caminho_do_setup() { return pasta_de_estado() / "futuros-qor.json"; }

std::string texto_do_setup(const Carteira& c) { return kArquivo.texto(c); }

js::Resultado<Carteira> ler_setup(std::string_view texto) { return kArquivo.ler(texto); }

EstadoLido<Carteira> carregar(const std::filesystem::path& caminho) {
    return kArquivo.carregar(caminho);
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    // kArquivo takes the path first, the reverse of this function's order.
    return kArquivo.gravar(caminho, carteira);
}

std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto) {
    return kArquivo.verificar(nome, texto);
}

}  // namespace qor::app::futuros
