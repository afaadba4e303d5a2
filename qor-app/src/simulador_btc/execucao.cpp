/*
 * Stores runs as JSON, reads them back, and decides from an order's status and quantity whether it
 * traded or is still in doubt. Reading goes by position: a key's index in its array selects the
 * `switch` case that fills the field. The key arrays, the cases, the required-key masks and the
 * writers therefore have to change together. A run nests its two lists of orders, which share one
 * writer and one reader.
 */
#include "simulador_btc/execucao.hpp"

#include <cmath>

#include <algorithm>
#include <array>
#include <string_view>

#include "ajustes/ajustes.hpp"
#include "json/registro.hpp"

namespace qor::app::simulador_btc {

namespace js = data::json;

namespace {

// The settings' own texts of the environments, in the enumeration's order.
const std::array<std::string_view, 3> kAmbientes = {texto_ambiente(Ambiente::Papel), texto_ambiente(Ambiente::Demo),
                                                    texto_ambiente(Ambiente::Real)};
// `ler_envio` casts the position found here straight to `Proposito`, so the order must follow the
// enumeration, and the words must equal those `texto_do_proposito` writes.
constexpr std::array<std::string_view, 2> kPropositos = {"montar", "zerar"};
constexpr std::string_view kCamposPreenchimento[] = {"simbolo",  "comprada",   "id",    "id_cliente",
                                                     "situacao", "quantidade", "preco", "taxa"};
// The four required keys must stay first, because the mask below marks them by their low bits; a
// key inserted among them would shift which ones are required.
constexpr std::string_view kCamposEnvio[] = {"ambiente",    "quando", "vencimento", "pernas",
                                             "desmontadas", "falha",  "proposito",  "alvo"};
// ambiente, quando, vencimento and pernas; older files may lack the rest.
constexpr std::uint64_t kObrigatoriosEnvio = 0b1111;

using js::guardar;

// Writes all eight keys even for an order that did not trade, since the reader requires each of
// them.
void escrever_preenchimento(js::Escritor& e, const Preenchimento& p) {
    e.abrir_objeto();
    e.chave("simbolo");
    e.texto(p.simbolo);
    e.chave("comprada");
    e.booleano(p.comprada);
    e.chave("id");
    e.inteiro(p.id);
    e.chave("id_cliente");
    e.texto(p.id_cliente);
    e.chave("situacao");
    e.texto(p.situacao);
    e.chave("quantidade");
    e.numero(p.quantidade);
    e.chave("preco");
    e.numero(p.preco);
    e.chave("taxa");
    e.numero(p.taxa);
    e.fechar_objeto();
}

// Fields are filled straight into `p` as their keys are met, and `p` is returned only once the
// whole record has been read, so a half-filled order does not get out.
js::Resultado<Preenchimento> ler_preenchimento(js::Leitor& l) {
    Preenchimento p;
    auto r = js::ler_registro(l, "struct Preenchimento", kCamposPreenchimento, js::todos_os_campos(8),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_texto(), p.simbolo);
                                      case 1: return guardar(l.ler_booleano(), p.comprada);
                                      case 2: return guardar(l.ler_i64(), p.id);
                                      case 3: return guardar(l.ler_texto(), p.id_cliente);
                                      case 4: return guardar(l.ler_texto(), p.situacao);
                                      case 5: return guardar(l.ler_numero_estrito(), p.quantidade);
                                      case 6: return guardar(l.ler_numero_estrito(), p.preco);
                                      default: return guardar(l.ler_numero_estrito(), p.taxa);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return p;
}

void escrever_lista(js::Escritor& e, const std::vector<Preenchimento>& lista) {
    e.abrir_lista();
    for (const Preenchimento& p : lista) escrever_preenchimento(e, p);
    e.fechar_lista();
}

}  // namespace

// With 0.10 traded, an "EXPIRED" order counts; with 0 it does not. NaN fails the comparison with
// zero and infinity fails `isfinite`. "NEW" and "ACCEPTED" are left out even with a quantity,
// which leaves such orders in doubt below.
bool executada(const Preenchimento& p) {
    // A fill-or-kill order should end whole or not at all, but what the exchange says it executed
    // is in the account whatever the final status: the run undoes it, so it must count here too.
    return p.quantidade > 0.0 && std::isfinite(p.quantidade) &&
           (p.situacao == "FILLED" || p.situacao == "PARTIALLY_FILLED" || p.situacao == "EXPIRED" ||
            p.situacao == "CANCELED" || p.situacao == "CANCELLED");
}

bool de_estado_desconhecido(const Preenchimento& p) {
    // A status that does not end an order ("NEW", "ACCEPTED", "PARTIALLY_FILLED" with nothing
    // traded) says the order could still fill: nothing of it is known yet.
    if (p.situacao == kSituacaoDesconhecida) return true;
    const bool viva = p.situacao == "NEW" || p.situacao == "ACCEPTED" || p.situacao == "PARTIALLY_FILLED";
    // "PARTIALLY_FILLED" with 0.10 traded is executed and so not in doubt; with 0 traded it is in
    // doubt. The unknown status above is in doubt whatever its quantity.
    return viva && !executada(p);
}

const char* texto_do_proposito(Proposito p) { return p == Proposito::Zerar ? "zerar" : "montar"; }

// Every key is written, the optional ones too: an absent `falha` or `alvo` becomes null, which the
// optional readers in `ler_envio` accept.
void escrever_envio(js::Escritor& e, const Envio& envio) {
    e.abrir_objeto();
    e.chave("ambiente");
    e.texto(texto_ambiente(envio.ambiente));
    e.chave("quando");
    e.data_hora(envio.quando);
    e.chave("vencimento");
    e.data(envio.vencimento);
    e.chave("pernas");
    escrever_lista(e, envio.pernas);
    e.chave("desmontadas");
    escrever_lista(e, envio.desmontadas);
    e.chave("falha");
    if (envio.falha) {
        e.texto(*envio.falha);
    } else {
        e.nulo();
    }
    e.chave("proposito");
    e.texto(texto_do_proposito(envio.proposito));
    e.chave("alvo");
    if (envio.alvo) {
        e.data_hora(*envio.alvo);
    } else {
        e.nulo();
    }
    e.fechar_objeto();
}

// A key that an older file lacks runs no case, so its field keeps the value `Envio` starts with. A
// key that is present must still read correctly, required or not.
js::Resultado<Envio> ler_envio(js::Leitor& l) {
    Envio envio;
    auto r = js::ler_registro(
        l, "struct Envio", kCamposEnvio, kObrigatoriosEnvio, [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: {
                    auto a = js::ler_enumeracao(l, "enum Ambiente", kAmbientes);
                    if (!a) return std::unexpected(a.error());
                    // The cast is right only while `kAmbientes` lists the texts in the order of
                    // the enumeration.
                    envio.ambiente = static_cast<Ambiente>(*a);
                    return {};
                }
                case 1: return guardar(l.ler_data_hora(), envio.quando);
                case 2: return guardar(l.ler_data(), envio.vencimento);
                // One order that does not read refuses the whole run, rather than leaving a
                // shorter list that would misstate the position.
                case 3: return guardar(js::ler_lista<Preenchimento>(l, ler_preenchimento), envio.pernas);
                case 4: return guardar(js::ler_lista<Preenchimento>(l, ler_preenchimento), envio.desmontadas);
                case 5: return guardar(js::ler_texto_opcional(l), envio.falha);
                case 6: {
                    auto p = js::ler_enumeracao(l, "enum Proposito", kPropositos);
                    if (!p) return std::unexpected(p.error());
                    envio.proposito = static_cast<Proposito>(*p);
                    return {};
                }
                // Index 7, `alvo`: null reads as no target.
                default: return guardar(js::ler_data_hora_opcional(l), envio.alvo);
            }
        });
    if (!r) return std::unexpected(r.error());
    return envio;
}

}  // namespace qor::app::simulador_btc
