#pragma once

#include <string>
#include <system_error>

namespace qor::data {

// The operating system, the HTTP library and the WebSocket layer describe their failures in
// English; the user reads Portuguese. These give the Portuguese text of the common failures
// (no connection, time-out, refused, TLS, name look-up, missing file, no permission, full disk);
// a failure without a text of its own keeps the library's description. The library's own words
// go to the diagnostic output through `registrar_detalhe`, never into a notice.

// A failure told by an error number (`errno`) or an error code of the system or generic category.
std::string texto_do_sistema(int numero);
std::string texto_do_sistema(const std::error_code& erro);

// A libcurl result code, with the system's error number libcurl saw (0 when none) to tell a
// refused connection from an unreachable network.
std::string texto_da_falha_http(int codigo_curl, int numero_do_sistema);

// The kinds of failure a WebSocket connection meets, by what the layer knows of it.
enum class FalhaDeConexao { NomeNaoEncontrado, Tls, Encerrada, Outra };
std::string texto_da_falha_de_conexao(FalhaDeConexao tipo);

// Writes the library's own description of a failure to the diagnostic output (standard error),
// where it serves whoever looks into a fault; `onde` names the layer ("HTTP", "WebSocket").
void registrar_detalhe(const char* onde, const std::string& detalhe);

}  // namespace qor::data
