#include "textos_de_falha.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace qor::data {

namespace {

const char* texto_conhecido(int numero) {
    switch (numero) {
        case ENOENT: return "arquivo ou programa não encontrado";
        case EACCES:
        case EPERM: return "sem permissão de acesso";
        case ENOSPC: return "o disco está cheio";
        case EDQUOT: return "a cota de disco acabou";
        case EROFS: return "o disco só permite leitura";
        case EEXIST: return "já existe um arquivo com esse nome";
        case ENOTDIR: return "um trecho do caminho não é uma pasta";
        case EISDIR: return "o caminho é uma pasta, não um arquivo";
        case ENOTEMPTY: return "a pasta não está vazia";
        case EMFILE:
        case ENFILE: return "arquivos abertos demais";
        case ENOMEM: return "memória insuficiente";
        case EIO: return "erro de leitura ou gravação no disco";
        case ECONNREFUSED: return "o servidor recusou a conexão";
        case ETIMEDOUT: return "o servidor não respondeu a tempo";
        case ECONNRESET: return "a conexão foi interrompida pelo servidor";
        case ECONNABORTED: return "a conexão foi interrompida";
        case EPIPE: return "a conexão foi fechada do outro lado";
        case ENETUNREACH:
        case ENETDOWN: return "sem conexão com a rede";
        case EHOSTUNREACH: return "o servidor não pode ser alcançado pela rede";
        case EADDRNOTAVAIL: return "endereço de rede indisponível";
        default: return nullptr;
    }
}

}  // namespace

std::string texto_do_sistema(int numero) {
    if (const char* t = texto_conhecido(numero)) return t;
    return std::error_code(numero, std::generic_category()).message();
}

std::string texto_do_sistema(const std::error_code& erro) {
    if (erro.category() == std::generic_category() || erro.category() == std::system_category()) {
        return texto_do_sistema(erro.value());
    }
    return erro.message();
}

std::string texto_da_falha_http(int codigo_curl, int numero_do_sistema) {
    switch (static_cast<CURLcode>(codigo_curl)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "sem conexão: o endereço do servidor não foi encontrado (DNS)";
        case CURLE_COULDNT_CONNECT:
            if (numero_do_sistema == ECONNREFUSED) return "o servidor recusou a conexão";
            if (numero_do_sistema == ETIMEDOUT) return "o servidor não respondeu a tempo";
            return "sem conexão com o servidor";
        case CURLE_OPERATION_TIMEDOUT: return "o servidor não respondeu a tempo";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_USE_SSL_FAILED: return "falha na conexão segura (TLS)";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "falha na conexão segura (TLS): o certificado do servidor não foi aceito";
        case CURLE_GOT_NOTHING: return "o servidor fechou a conexão sem responder";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            if (const char* t = texto_conhecido(numero_do_sistema)) return t;
            return "a conexão caiu no meio do pedido";
        case CURLE_PARTIAL_FILE: return "a resposta chegou incompleta";
        case CURLE_URL_MALFORMAT: return "endereço inválido";
        case CURLE_UNSUPPORTED_PROTOCOL: return "endereço com protocolo não suportado";
        case CURLE_TOO_MANY_REDIRECTS: return "redirecionamentos demais";
        case CURLE_OUT_OF_MEMORY: return "memória insuficiente";
        case CURLE_WRITE_ERROR: return "a resposta não pôde ser guardada";
        default: return fmt::format("falha de rede (código {} do cliente HTTP)", codigo_curl);
    }
}

std::string texto_da_falha_de_conexao(FalhaDeConexao tipo) {
    switch (tipo) {
        case FalhaDeConexao::NomeNaoEncontrado: return "sem conexão: o endereço do servidor não foi encontrado (DNS)";
        case FalhaDeConexao::Tls: return "falha na conexão segura (TLS)";
        case FalhaDeConexao::Encerrada: return "o servidor encerrou a conexão";
        case FalhaDeConexao::Outra: break;
    }
    return "falha na conexão";
}

void registrar_detalhe(const char* onde, const std::string& detalhe) {
    if (detalhe.empty()) return;
    std::fprintf(stderr, "QOR: %s: %s\n", onde, detalhe.c_str());
}

}  // namespace qor::data
