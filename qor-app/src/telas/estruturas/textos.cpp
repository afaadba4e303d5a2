/*
 * Turns portfolio and chain data into the strings, sums and filtered lists that the structure
 * screens show. The functions keep no state and draw nothing. Pricing an open structure and
 * showing a leg's exit both look the symbol up through linha_da_cadeia, so they agree on what
 * counts as a missing row. Lookups and filters return pointers into the caller's vectors, which
 * must outlive them and stay unmodified meanwhile.
 */
#include "telas/estruturas/textos.hpp"

#include <cmath>

#include <fmt/format.h>

#include "datas.hpp"
#include "fmt.hpp"

namespace qor::app::telas::estruturas {

using namespace std::chrono;

const data::SerieCripto* linha_da_cadeia(const std::vector<data::SerieCripto>& linhas, std::string_view simbolo) {
    for (const auto& l : linhas) {
        if (l.simbolo == simbolo) return &l;
    }
    return nullptr;
}

// The sign goes into the word and the number is printed as an absolute value: -12.5 gives "débito"
// and 12.5, while zero counts as credit.
TextoDoCaixa texto_do_caixa(double caixa, int casas) {
    const bool debito = caixa < 0.0;
    return {std::string(debito ? "débito " : "crédito ") + core::formatar_numero(std::fabs(caixa), casas), !debito};
}

std::string texto_do_vencimento(Data vencimento, DataHora agora_utc) {
    // The local_days type only matches the clock of DataHora; no time zone is applied, and both
    // sides are read as UTC.
    const auto instante = local_days{vencimento} + hours{8};
    // Up to 59 seconds past the expiry still truncates to 0 minutes, so the text changes to
    // "vencida" one full minute late. An expiry 90 h away gives 90 / 24 = 3.75, printed in days
    // without decimals.
    const auto minutos = duration_cast<minutes>(instante - agora_utc).count();  // toward zero
    const double h = static_cast<double>(minutos) / 60.0;
    if (h < 0.0) return "vencida, esperando a liquidação";
    if (h < 48.0) return "vence em " + core::formatar_numero(h, 1) + " h";
    return "vence em " + core::formatar_numero(h / 24.0, 0) + " dias";
}

std::string hora_em_brasilia(DataHora utc) {
    // A fixed three hours (10800 s), with no daylight saving rule.
    return data::texto_dia_mes_hora(utc - seconds{10800});
}

std::string texto_data_hora_chave(DataHora t) { return std::to_string(t.time_since_epoch().count()); }

const char* nome_do_ambiente(data::Ambiente a) {
    switch (a) {
        case data::Ambiente::Papel: return "papel";
        case data::Ambiente::Demo: return "demo";
        case data::Ambiente::Real: return "real";
    }
    // Reached only by a value outside the enumeration.
    return "papel";
}

// Closing reverses each leg: a bought one is sold at the bid, a sold one bought back at the ask.
// With a cash of -100 and 2 bought units at a bid of 70, the result is -100 + 140 = 40.
std::optional<double> valor_desmontando(const simulador_btc::Acompanhada& a, const std::vector<data::SerieCripto>& linhas) {
    double valor = 0.0;
    for (const auto& p : a.pernas) {
        const auto* l = linha_da_cadeia(linhas, p.simbolo);
        if (!l) return std::nullopt;
        valor += p.comprada ? p.quantidade * l->bid : -p.quantidade * l->ask;
    }
    return a.caixa + valor;
}

std::string saida_da_perna(const simulador_btc::Acompanhada& a, const simulador_btc::PernaGravada& perna,
                           const std::vector<data::SerieCripto>& linhas) {
    if (a.liquidacao) {
        const double s = a.liquidacao->preco;
        // Per unit, not multiplied by the quantity. At a settlement of 112 a call struck at 100
        // gives 12 and a put struck at 100 gives 0.
        const double intrinseco = perna.call ? std::max(s - perna.strike, 0.0) : std::max(perna.strike - s, 0.0);
        return core::formatar_numero(intrinseco, 1);
    }
    const auto* l = linha_da_cadeia(linhas, perna.simbolo);
    if (!l) return "—";
    return core::formatar_numero(perna.comprada ? l->bid : l->ask, 1);
}

ResumoDasLiquidadas resumo_das_liquidadas(const simulador_btc::Carteira& carteira) {
    ResumoDasLiquidadas r;
    for (auto it = carteira.estruturas.rbegin(); it != carteira.estruturas.rend(); ++it) {
        if (!it->liquidacao) continue;
        ++r.liquidadas;
        // A result of exactly zero counts as settled but not as "no azul".
        if (it->liquidacao->resultado > 0.0) ++r.no_azul;
        r.soma += it->liquidacao->resultado;
    }
    return r;
}

std::vector<const simulador_btc::Acompanhada*> estruturas_filtradas(const std::vector<simulador_btc::Acompanhada>& lista,
                                                                    std::uint8_t filtro) {
    std::vector<const simulador_btc::Acompanhada*> r;
    // Newest first comes from walking the list backwards, which relies on it being stored oldest
    // first. Any filter value other than 0 or 1 keeps everything.
    for (auto it = lista.rbegin(); it != lista.rend(); ++it) {
        const bool liquidada = it->liquidacao.has_value();
        if (filtro == 0 && liquidada) continue;
        if (filtro == 1 && !liquidada) continue;
        r.push_back(&*it);
    }
    return r;
}

double taxas_do_envio(const simulador_btc::Envio& e) {
    double t = 0.0;
    for (const auto& p : e.pernas) t += p.taxa;
    for (const auto& p : e.desmontadas) t += p.taxa;
    return t;
}

}  // namespace qor::app::telas::estruturas
