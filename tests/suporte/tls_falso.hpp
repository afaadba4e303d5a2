#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qor::teste {

// A loopback TLS server for the clients' certificate checks: it presents a certificate made for
// 127.0.0.1 (signed by itself, so no system store trusts it), completes the TLS handshake and then
// closes. `arquivo_ca` is that certificate in PEM, for a client told to trust it.
class TlsFalso {
public:
    explicit TlsFalso(const std::filesystem::path& pasta);
    ~TlsFalso();
    TlsFalso(const TlsFalso&) = delete;
    TlsFalso& operator=(const TlsFalso&) = delete;

    std::string endereco_wss() const;  // "wss://127.0.0.1:PORT"
    std::filesystem::path arquivo_ca() const;

    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace qor::teste
