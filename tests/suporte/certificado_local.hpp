#pragma once

#include <filesystem>

namespace qor::teste {

// A self-signed certificate for 127.0.0.1 and its private key, as PEM files in a folder:
// what a loopback TLS fake serves and what a client under test is told to trust.
struct CertificadoLocal {
    std::filesystem::path certificado;
    std::filesystem::path chave;
};

CertificadoLocal gerar_certificado_local(const std::filesystem::path& pasta);

}  // namespace qor::teste
