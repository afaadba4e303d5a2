/*
 * Keeps, per host, the moment until which nothing should be sent and how many refusals came in a
 * row, all under one mutex. A reply goes in through `anotar`, which either records a refusal, its
 * wait read from the header or computed by the back-off, or resets the count. Before sending, a
 * caller asks `recusa` for a refusal text or `reservar_vez` for a departure time. The clock is
 * never read here: the caller passes `agora`, so waits and comparisons depend on the arguments
 * alone.
 */
#include "binance_ordens/pausas.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "falhas_de_servico.hpp"


namespace qor::data {

namespace {

using std::chrono::seconds;

// Bounds the computed back-off only; a wait the reply itself asks for is bounded by
// `kTetoDoRetryAfter`.
constexpr seconds kTetoDaEspera{15 * 60};

// `seguidas` counts the current refusal, so 1 gives the first step. After a 429 the steps are 5,
// 10, 20 s and so on; after a 418 they are 60, 120, 240, 480 and then 900 s, since 960 passes the
// cap. The loop stops once the cap is reached, so a long run of refusals cannot overflow the
// doubling.
seconds recuo(int status, unsigned seguidas) {
    const seconds primeiro = status == 418 ? seconds{60} : seconds{5};
    seconds r = primeiro;
    for (unsigned i = 1; i < seguidas && r < kTetoDaEspera; ++i) r *= 2;
    return std::min(r, kTetoDaEspera);
}

// An empty text is refused explicitly, because `all_of` is true for an empty range.
bool digitos(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// A number of exactly `n` digits.
std::optional<int> numero(std::string_view s, std::size_t n) {
    if (s.size() != n || !digitos(s)) return std::nullopt;
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Counts from 1, as `std::chrono::month` does; the match is exact, capitals included.
std::optional<unsigned> mes(std::string_view s) {
    static constexpr std::array<std::string_view, 12> kMeses{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (unsigned i = 0; i < kMeses.size(); ++i)
        if (s == kMeses[i]) return i + 1;
    return std::nullopt;
}

// Only checks that the word is a day name of the right length form; whether it agrees with the
// date is not compared.
bool dia_da_semana(std::string_view s, bool por_extenso) {
    static constexpr std::array<std::string_view, 7> kCurtos{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 7> kLongos{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                             "Friday", "Saturday", "Sunday"};
    const auto& nomes = por_extenso ? kLongos : kCurtos;
    return std::ranges::find(nomes, s) != nomes.end();
}

// "08:49:37".
std::optional<seconds> hora_do_dia(std::string_view s) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
    const auto h = numero(s.substr(0, 2), 2), m = numero(s.substr(3, 2), 2), x = numero(s.substr(6, 2), 2);
    // Second 60 is let through for leap seconds; "23:59:60" becomes midnight of the next day once
    // added to its date.
    if (!h || !m || !x || *h > 23 || *m > 59 || *x > 60) return std::nullopt;
    return seconds{*h * 3600 + *m * 60 + *x};
}

// `ok()` turns down days the month does not have, such as 31 February or day 0, before the
// conversion to `sys_days`.
std::optional<std::chrono::sys_seconds> instante(int ano, unsigned m, int dia, std::string_view hora) {
    const std::chrono::year_month_day d{std::chrono::year{ano}, std::chrono::month{m},
                                        std::chrono::day{static_cast<unsigned>(dia)}};
    const auto t = hora_do_dia(hora);
    if (!d.ok() || !t) return std::nullopt;
    return std::chrono::sys_days{d} + *t;
}

// Runs of spaces count as one separator, so the padded day in "Nov  6" still gives one word each
// for month and day. The words are views into `s` and must not outlive it.
std::vector<std::string_view> palavras(std::string_view s) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t fim = std::min(s.find(' ', i), s.size());
        r.push_back(s.substr(i, fim - i));
        i = fim;
    }
    return r;
}

// The three date forms of HTTP: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994", all in UTC.
std::optional<std::chrono::sys_seconds> data_http(std::string_view s) {
    // The word count picks the form: 6, 4 or 5 words. Each branch checks it before indexing, and
    // `ends_with(',')` also proves the first word is not empty before its last character is cut.
    const auto p = palavras(s);
    if (p.size() == 6 && p[0].ends_with(',') && dia_da_semana(p[0].substr(0, p[0].size() - 1), false) &&
        p[5] == "GMT") {
        const auto dia = numero(p[1], 2);
        const auto m = mes(p[2]);
        const auto ano = numero(p[3], 4);
        if (!dia || !m || !ano) return std::nullopt;
        return instante(*ano, *m, *dia, p[4]);
    }
    // The length of 9 is tested before the dashes are read, which keeps the fixed offsets of day,
    // month and year within the word.
    if (p.size() == 4 && p[0].ends_with(',') && dia_da_semana(p[0].substr(0, p[0].size() - 1), true) &&
        p[3] == "GMT" && p[1].size() == 9 && p[1][2] == '-' && p[1][6] == '-') {
        const auto dia = numero(p[1].substr(0, 2), 2);
        const auto m = mes(p[1].substr(3, 3));
        const auto aa = numero(p[1].substr(7, 2), 2);
        if (!dia || !m || !aa) return std::nullopt;
        // Two-digit years: the one nearest to 1970-2069, as the older mail dates were read.
        return instante(*aa < 70 ? 2000 + *aa : 1900 + *aa, *m, *dia, p[2]);
    }
    if (p.size() == 5 && dia_da_semana(p[0], false)) {
        const auto m = mes(p[1]);
        const auto dia = p[2].size() == 1 ? numero(p[2], 1) : numero(p[2], 2);
        const auto ano = numero(p[4], 4);
        if (!m || !dia || !ano) return std::nullopt;
        return instante(*ano, *m, *dia, p[3]);
    }
    return std::nullopt;
}

}  // namespace

std::optional<seconds> ler_retry_after(std::string_view valor, std::chrono::system_clock::time_point agora) {
    while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
    while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
    // Digits are tried first; whatever else remains, an empty text included, goes to the date
    // reader, which gives nothing for text in none of its forms.
    if (digitos(valor)) {
        // Any number of digits: a longer one only asks for a longer wait, never a shorter one.
        while (valor.size() > 1 && valor.front() == '0') valor.remove_prefix(1);
        // With leading zeros gone, seven digits mean at least 1000000 s, already past the cap of
        // 86400 s, so the sum below never sees a number that could overflow.
        if (valor.size() > 6) return kTetoDoRetryAfter;
        std::int64_t v = 0;
        for (char c : valor) v = v * 10 + (c - '0');
        return std::min(seconds{v}, kTetoDoRetryAfter);
    }
    const auto quando = data_http(valor);
    if (!quando) return std::nullopt;
    // In whole seconds on both sides: a date far out must not overflow the clock's nanoseconds.
    const seconds resta = *quando - std::chrono::floor<seconds>(agora);
    return std::clamp(resta, seconds{0}, kTetoDoRetryAfter);
}

// The count grows even when the reply brings its own wait, so a later refusal without one starts
// further along the back-off.
void PausasDaBinance::registrar(const std::string& host, int status, std::optional<seconds> retry_after,
                                std::chrono::system_clock::time_point agora) {
    std::lock_guard g(trava_);
    Host& h = hosts_[host];
    ++h.seguidas;
    const seconds espera =
        retry_after ? std::clamp(*retry_after, seconds{0}, kTetoDoRetryAfter) : recuo(status, h.seguidas);
    const auto ate = agora + espera;
    // A pause with 120 s left stays as it is when a new refusal asks for 5 s; the status below is
    // still replaced by the latest one.
    if (ate > h.pausa.ate) h.pausa.ate = ate;
    h.pausa.status = status;
}

// Only the count is reset: a pause in force keeps running to its end. An unknown host is not added
// to the map.
void PausasDaBinance::liberar(const std::string& host) {
    std::lock_guard g(trava_);
    if (auto it = hosts_.find(host); it != hosts_.end()) it->second.seguidas = 0;
}

// The lock is not held here, because `registrar` and `liberar` each take it and the mutex is not
// recursive.
void PausasDaBinance::anotar(const std::string& host, int status, std::optional<std::string_view> retry_after,
                            std::chrono::system_clock::time_point agora) {
    if (status != 429 && status != 418) {
        liberar(host);
        return;
    }
    registrar(host, status, retry_after ? ler_retry_after(*retry_after, agora) : std::nullopt, agora);
}

// Returns a copy, usable after the lock is gone. A pause is over at the exact instant `ate`; ended
// ones stay in the map and are filtered here.
std::optional<PausaDaBinance> PausasDaBinance::pausa(const std::string& host,
                                                     std::chrono::system_clock::time_point agora) const {
    std::lock_guard g(trava_);
    auto it = hosts_.find(host);
    if (it == hosts_.end() || it->second.pausa.ate <= agora) return std::nullopt;
    return it->second.pausa;
}

std::optional<PausaDaBinance> PausasDaBinance::mais_longa(std::chrono::system_clock::time_point agora) const {
    std::lock_guard g(trava_);
    std::optional<PausaDaBinance> r;
    for (const auto& [host, h] : hosts_) {
        if (h.pausa.ate > agora && (!r || h.pausa.ate > r->ate)) r = h.pausa;
    }
    return r;
}

std::shared_ptr<PausasDaBinance> pausas_da_binance() {
    static const std::shared_ptr<PausasDaBinance> pausas = std::make_shared<PausasDaBinance>();
    return pausas;
}

std::optional<std::string> PausasDaBinance::recusa(const std::string& host, std::chrono::system_clock::time_point agora,
                                                   std::string_view servico) const {
    if (auto p = pausa(host, agora)) return texto_da_pausa(*p, agora, servico.empty() ? servico_ : servico);
    return std::nullopt;
}

// With a pause ending in 10 s, three requests ready now get 10, 11 and 12 s. If `maximo` were 11
// s, the third would get nothing and leave the last slot at 11 s. Reading and storing
// `ultimo_retido` under one lock is what keeps two threads from taking the same slot.
std::optional<std::chrono::system_clock::time_point> PausasDaBinance::reservar_vez(
    const std::string& host, std::chrono::system_clock::time_point agora, std::chrono::system_clock::time_point pronto,
    std::chrono::milliseconds maximo) {
    std::lock_guard g(trava_);
    const auto it = hosts_.find(host);
    if (it == hosts_.end()) return std::max(agora, pronto);
    Host& h = it->second;
    auto vez = std::max(agora, pronto);
    const bool pausado = h.pausa.ate > agora;
    // Held requests still waiting for their turn keep the ones after them spaced too.
    const bool fila = h.ultimo_retido != std::chrono::system_clock::time_point{} && h.ultimo_retido + kEspacoDosRetidos > agora;
    if (pausado) vez = std::max(vez, h.pausa.ate);
    if (fila) vez = std::max(vez, h.ultimo_retido + kEspacoDosRetidos);
    // A request that nothing delays leaves `ultimo_retido` alone, so ordinary traffic is not
    // spaced.
    if (!pausado && !fila) return vez;
    if (vez - agora > maximo) return std::nullopt;
    h.ultimo_retido = vez;
    return vez;
}

// Rounds the remaining time up, so a pause with 0.2 s left is told as 1 s rather than 0.
std::string texto_da_pausa(const PausaDaBinance& p, std::chrono::system_clock::time_point agora,
                           std::string_view servico) {
    return texto_da_pausa(servico, p.status, std::chrono::ceil<seconds>(p.ate - agora));
}

}  // namespace qor::data
