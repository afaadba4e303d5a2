#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "binance_ordens/pausas.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;

// 15/12/2026 10:00:00 UTC, a Tuesday.
const system_clock::time_point kAgora = sys_days{2026y / December / 15} + hours{10};

// After a 429, every form of Retry-After a server may send: the two the protocol defines are read and
// kept to one ceiling, so a larger value never gives a shorter pause; anything else is the back-off,
// never "no pause".
TEST(RetryAfter, SegundosEDataHttpComUmSoTetoEORestoComoORecuo) {
    constexpr seconds kRecuo{5};
    constexpr seconds kTeto{24 * 3600};
    const struct {
        const char* valor;
        std::optional<seconds> espera;  // none: no pause in force
    } casos[] = {
        {"120", seconds{120}},
        {" 120 ", seconds{120}},
        {"0", std::nullopt},
        {"0120", seconds{120}},
        {"86400", kTeto},
        {"200000", kTeto},
        {"4294967295", kTeto},
        {"4294967296", kTeto},                           // beyond 32 bits: still longer, never shorter
        {"99999999999999999999999999", kTeto},
        {"Tue, 15 Dec 2026 10:01:30 GMT", seconds{90}},  // the date form
        {"Tuesday, 15-Dec-26 10:01:30 GMT", seconds{90}},
        {"Tue Dec 15 10:01:30 2026", seconds{90}},
        {"Tue Dec  1 10:00:00 2026", std::nullopt},      // already past
        {"Tue, 15 Dec 2026 09:00:00 GMT", std::nullopt},
        {"Fri, 18 Dec 2026 10:00:00 GMT", kTeto},         // three days away
        {"Fri, 01 Jan 9999 00:00:00 GMT", kTeto},
        {"120.5", kRecuo},                               // what cannot be read is the back-off
        {"-1", kRecuo},
        {"-120", kRecuo},
        {"+120", kRecuo},
        {"1e3", kRecuo},
        {"", kRecuo},
        {"agora", kRecuo},
        {"Tue, 31 Feb 2026 10:00:00 GMT", kRecuo},
        {"Tue, 15 Dec 2026 25:00:00 GMT", kRecuo},
        {"Tue, 15 Dec 2026 10:01:30 UTC", kRecuo},
        {"Tue, 15 Dez 2026 10:01:30 GMT", kRecuo},
        {"15 Dec 2026 10:01:30 GMT", kRecuo},
    };
    for (const auto& c : casos) {
        PausasDaBinance p;
        p.anotar("h", 429, std::string(c.valor), kAgora);
        const auto pausa = p.pausa("h", kAgora);
        ASSERT_EQ(pausa.has_value(), c.espera.has_value()) << "'" << c.valor << "'";
        if (pausa) {
            EXPECT_EQ(pausa->ate - kAgora, *c.espera) << "'" << c.valor << "'";
        }
    }
    // Absent altogether: the back-off too.
    PausasDaBinance p;
    p.anotar("h", 429, std::nullopt, kAgora);
    EXPECT_EQ(p.pausa("h", kAgora)->ate - kAgora, kRecuo);
}

}  // namespace
}  // namespace qor::data
