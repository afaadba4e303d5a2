#include "http/endereco.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "transferencia_local.hpp"

namespace qor::data::http {
namespace {

// A secret goes over plain HTTP only where the transfer really stays on this machine: a
// spelling its parser cannot read as an address ("08" is no octal number) is a name, and a
// resolver that answers it would receive the key in clear.
TEST(EnderecoComSegredo, HttpSoParaOQueATransferenciaLeComoEsteComputador) {
    const struct {
        const char* url;
        bool aceito;
    } casos[] = {
        {"http://127.0.0.1:8080/v1", true},
        {"http://127.9.8.7/", true},
        {"http://127.1/", true},                    // shortened
        {"http://127.16777214/", true},             // shortened, the last part 24 bits
        {"http://0177.0.0.1/", true},               // octal
        {"http://0x7f.0.0.1/", true},               // hex
        {"http://0x7f000001/", true},               // one hex number
        {"http://2130706433/", true},               // one decimal number
        {"http://017700000001/", true},             // one octal number
        {"http://127.000.000.001/", true},          // leading zeros that are valid octal
        {"http://%31%32%37.0.0.1/", true},          // percent-encoded digits
        {"http://localhost:1234/APIApp", true},
        {"http://LocalHost/", true},
        {"http://[::1]:99/", true},
        {"http://[0:0:0:0:0:0:0:1]/", true},        // IPv6 written out
        {"http://[::01]/", true},
        {"http://[::1%25lo]/", true},               // with a zone
        {"https://127.0.0.08/", true},              // HTTPS checks the host's certificate itself
        {"http://127.0.0.08/", false},              // 08 is no octal number: a name
        {"http://127.1.09.0/", false},
        {"http://0128.0.0.1/", false},
        {"http://127.0.0.0x1g/", false},
        {"http://127.0.0.1./", false},              // trailing dot: a name
        {"http://localhost./", false},
        {"http://127.0.0.256/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://0/", false},                       // 0.0.0.0
        {"http://[::ffff:127.0.0.1]/", false},      // IPv4-mapped
        {"http://[::2]/", false},
        {"http://usuario@127.0.0.1/", false},       // userinfo
        {"http://127.0.0.1:x@elsewhere.example/", false},
        {"http://127.0.0.1%2f@elsewhere.example/", false},
        {"http://127.0.0.1%2f/", false},
        {"http://127.0.0.1 /", false},
    };
    for (const auto& c : casos) {
        const auto r = conferir_endereco_com_segredo(c.url, "da IA");
        EXPECT_EQ(r.has_value(), c.aceito) << c.url << (r ? "" : " → " + r.error());
        // Every plain-HTTP address let through is one the transfer connects to on this machine.
        if (r && std::string_view(c.url).starts_with("http:")) {
            EXPECT_TRUE(teste::transferencia_fica_neste_computador(c.url)) << c.url;
        }
    }
}

}  // namespace
}  // namespace qor::data::http
