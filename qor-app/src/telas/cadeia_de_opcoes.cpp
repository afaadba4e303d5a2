/*
 * Turns an option chain into the rows, picks and cell texts of its table. A caller goes from the
 * series to the expiries, picks one of them, takes that expiry's strikes and looks up the series
 * of each strike and side, whose pointer the cell functions format. No state is kept between
 * calls, and missing data comes back as an empty value, a null pointer, an empty string or a dash.
 * The selection steps rely on ascending input, which the expiry and strike functions here provide.
 */
#include "telas/cadeia_de_opcoes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <set>

#include "fmt.hpp"
#include "telas/coletores.hpp"
#include "ui/textos.hpp"

namespace qor::app::telas {

using namespace std::chrono;

std::vector<Data> vencimentos_da_cadeia(std::span<const data::SerieCripto> series) {
    // The set both sorts and removes duplicates, so many series of one day give one entry.
    std::set<Data> dias;
    for (const auto& s : series) dias.insert(s.vencimento);
    return {dias.begin(), dias.end()};
}

std::vector<Data> vencimentos_vivos(std::span<const data::SerieCripto> series, core::DataHora agora_utc) {
    std::vector<Data> vivos = vencimentos_da_cadeia(series);
    // The comparison is strict: at exactly 08:00 the expiry is already dropped. The day is taken
    // as a local time because `agora_utc` has that type, though it carries UTC.
    std::erase_if(vivos, [&](Data d) { return !(local_days{d} + hours{8} > agora_utc); });
    return vivos;
}

std::optional<Data> vencimento_escolhido(std::span<const Data> vencimentos, std::optional<Data> pedido) {
    // A request that left the chain falls back to the first entry, which is the earliest just
    // because the list comes in ascending.
    if (vencimentos.empty()) return std::nullopt;
    if (pedido && std::ranges::find(vencimentos, *pedido) != vencimentos.end()) return pedido;
    return vencimentos.front();
}

std::string texto_do_prazo(core::DataHora agora_utc, Data vencimento) {
    // A row with no (or an absurd) expiry would overflow the nanosecond difference: it says nothing.
    if (!vencimento.ok() || vencimento.year() < 1970y || vencimento.year() > 2200y) return {};
    const auto instante = local_days{vencimento} + hours{8};
    // 5 h 30 min gives 330 minutes and "5,5 h". Exactly 48 h already reads "2 dias", and an
    // instant that has passed gives negative hours.
    const auto minutos = duration_cast<minutes>(instante - agora_utc).count();  // toward zero
    const double h = static_cast<double>(minutos) / 60.0;
    if (h < 48.0) return "vence em " + core::formatar_numero(h, 1) + " h";
    return "vence em " + core::formatar_numero(h / 24.0, 0) + " dias";
}

std::string texto_do_seletor(Data vencimento, std::size_t series) {
    return fmt::format("{:02}/{:02}  ({})", static_cast<unsigned>(vencimento.day()),
                       static_cast<unsigned>(vencimento.month()), series);
}

std::size_t series_do_vencimento(std::span<const data::SerieCripto> series, Data vencimento) {
    return static_cast<std::size_t>(std::ranges::count_if(series, [&](const auto& s) { return s.vencimento == vencimento; }));
}

std::vector<double> strikes_da_tabela(std::span<const data::SerieCripto> series, Data vencimento) {
    auto strikes = strikes_do_vencimento(series, vencimento);
    // A plain < is no valid ordering when a NaN is among the values; strong_order places every
    // double. Sorting must come before unique, which merges neighbours alone.
    std::ranges::sort(strikes, [](double a, double b) { return std::strong_order(a, b) < 0; });
    strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
    return strikes;
}

std::optional<double> strike_do_dinheiro(std::span<const double> strikes, double spot) {
    if (strikes.empty()) return std::nullopt;
    double melhor = strikes.front();
    for (double k : strikes) {
        // Strict <, so a tie keeps the earlier strike: with 100 and 110 and a spot of 105, both
        // are 5 away and 100 stays. That is the lower one because the strikes ascend.
        if (std::abs(k - spot) < std::abs(melhor - spot)) melhor = k;
    }
    return melhor;
}

// The result points into the caller's series and lasts no longer than they do. Exact equality of
// strikes works when the strike was copied from the same chain.
const data::SerieCripto* serie_do_lado(std::span<const data::SerieCripto> series, Data vencimento, double strike,
                                       bool put) {
    for (const auto& s : series) {
        if (s.vencimento == vencimento && s.strike == strike && s.put == put) return &s;
    }
    return nullptr;
}

std::string texto_de_cotacao(const data::SerieCripto* serie, bool bid) {
    if (!serie) return "—";
    const double preco = bid ? serie->bid : serie->ask;
    // No offer on that side: a price of zero would read as an option given away.
    if (!(preco > 0.0) || !std::isfinite(preco)) return "—";
    return core::formatar_numero(preco, 1);
}

std::string texto_de_valor(const data::SerieCripto* serie, ValorDaSerie qual) {
    if (!serie) return "—";
    // Greeks come with the mark volatility: a series without one has neither, and its zeros are not figures.
    const bool com_gregas = serie->iv_marca > 0.0 && std::isfinite(serie->iv_marca);
    switch (qual) {
        case ValorDaSerie::Contratos: return core::formatar_numero(serie->open_interest, 2);
        case ValorDaSerie::Volatilidade: return com_gregas ? ui::texto_de_percentual(serie->iv_marca) : "—";
        case ValorDaSerie::Delta:
            // A zero delta is hidden when there is no mark volatility, but shown as a figure when
            // there is one. A nonzero delta is shown either way.
            if (!std::isfinite(serie->delta) || (!com_gregas && serie->delta == 0.0)) return "—";
            return core::formatar_numero_enxuto(serie->delta, 3, 3);  // never "-0,000"
    }
    return "—";
}

std::optional<double> spread_relativo(const data::SerieCripto* serie) {
    if (!serie || !(serie->bid > 0.0) || !(serie->ask > 0.0)) return std::nullopt;
    // Bid 90 and ask 110 give a mid of 100 and a spread of 0.2.
    const double meio = (serie->bid + serie->ask) * 0.5;
    if (!(meio > 0.0)) return std::nullopt;
    return (serie->ask - serie->bid) / meio;
}

std::string texto_de_spread(const data::SerieCripto* serie) {
    const auto r = spread_relativo(serie);
    if (!r) return "—";
    return core::formatar_numero(*r * 100.0, 0) + "%";
}

bool spread_largo(const data::SerieCripto* serie) {
    const auto r = spread_relativo(serie);
    // Uses the unrounded ratio with a strict limit: 0.2 is not wide, while 0.204 is, though both
    // read "20%".
    return r && *r > 0.2;
}

std::string texto_do_fluxo(bool vivo, const std::optional<std::string>& erro) {
    if (vivo) return "ao vivo";
    if (!erro) return "ligando...";
    // The stream's address is in the hover; the row has room only for what happened.
    std::string_view motivo = *erro;
    if (motivo.starts_with("ws://") || motivo.starts_with("wss://")) {
        // The space after the colon matters: it skips the colons of the scheme and of a port.
        // Without such a separator the whole text stays.
        if (const auto i = motivo.find(": "); i != std::string_view::npos) motivo.remove_prefix(i + 2);
    }
    return "fluxo ao vivo fora do ar, tentando de novo — " + std::string(motivo);
}

}  // namespace qor::app::telas
