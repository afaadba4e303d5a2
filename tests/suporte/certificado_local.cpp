/*
 * Creates a P-256 key and a certificate signed with it, and writes both as PEM files. Each OpenSSL
 * object and file handle is owned by a unique_ptr with a matching deleter, so `exigir` can throw
 * at any step and what was acquired is still released. The order matters: every field and
 * extension is set before the signature, and the files are written last.
 */
#include "certificado_local.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace qor::teste {

namespace {

struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct FechaArquivo {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void exigir(bool ok, const char* passo) {
    if (!ok) {
        throw std::runtime_error(std::string("certificado de teste: ") + passo);
    }
}

}  // namespace

// The folder must already exist, since fopen does not create it; files of an earlier run are
// overwritten.
CertificadoLocal gerar_certificado_local(const std::filesystem::path& pasta) {
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(EVP_EC_gen("P-256"));
    exigir(chave != nullptr, "chave");
    std::unique_ptr<X509, LiberaX509> x(X509_new());
    exigir(x != nullptr, "X509");
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    exigir(X509_set_version(x.get(), 2) == 1, "versão");
    exigir(ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 1) == 1, "série");
    // Validity starts an hour in the past, so a slightly late clock still accepts the certificate,
    // and ends a day from now.
    exigir(X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600) != nullptr, "início");
    exigir(X509_gmtime_adj(X509_getm_notAfter(x.get()), 86400) != nullptr, "fim");
    exigir(X509_set_pubkey(x.get(), chave.get()) == 1, "chave pública");
    // This pointer belongs to the certificate and must not be freed.
    X509_NAME* nome = X509_get_subject_name(x.get());
    exigir(X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                      -1, -1, 0) == 1,
           "nome");
    // The issuer copies the subject, so the common name has to be added first.
    exigir(X509_set_issuer_name(x.get(), nome) == 1, "emissor");
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, x.get(), x.get(), nullptr, nullptr, 0);
    const std::pair<int, const char*> extensoes[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_subject_alt_name, "IP:127.0.0.1"},
    };
    for (const auto& [nid, valor] : extensoes) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
        exigir(e != nullptr, "extensão");
        // X509_add_ext stores a copy, so the extension is freed here either way; the result is
        // checked only afterwards because `exigir` may throw.
        const int ok = X509_add_ext(x.get(), e, -1);
        X509_EXTENSION_free(e);
        exigir(ok == 1, "extensão");
    }
    // X509_sign returns the signature's length, hence the test for more than 0.
    exigir(X509_sign(x.get(), chave.get(), EVP_sha256()) > 0, "assinatura");

    CertificadoLocal r{pasta / "local.crt", pasta / "local.key"};
    {
        std::unique_ptr<std::FILE, FechaArquivo> f(std::fopen(r.certificado.c_str(), "wb"));
        exigir(f && PEM_write_X509(f.get(), x.get()) == 1, "gravar o certificado");
    }
    {
        std::unique_ptr<std::FILE, FechaArquivo> f(std::fopen(r.chave.c_str(), "wb"));
        // No cipher and no password: the key is written unencrypted.
        exigir(f && PEM_write_PrivateKey(f.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
               "gravar a chave");
    }
    return r;
}

}  // namespace qor::teste
