/*
 * Serves one futures request from start to finish: builds the client, gets the symbol's filters
 * from a cache or the exchange, runs the commands in order, then reads the account. Each command
 * yields a result with the orders it placed and an optional error text, and
 * `executar_comando_futuros` decides from these whether the batch goes on, stops, or continues
 * with protective commands alone. Cancels start from a new listing of the book, not from what an
 * earlier reading showed. The filter cache outlives a request, has its own lock, and also spaces
 * out the retries after a failed fetch.
 */
#include "binance_futuros/comandos.hpp"

#include "fmt.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qor::data {

namespace {

// `atender_pedido_futuros` hands this to each step; the helpers take the symbol as a parameter.
constexpr const char* kSimbolo = "BTCUSDT";
constexpr auto kValidadeDosFiltros = std::chrono::seconds{600};
// The wait after each failed fetch doubles up to the cap: 10, 20, 40, 80, 160, then 300 s from
// there on.
constexpr auto kPrimeiraEsperaDosFiltros = std::chrono::seconds{10};
constexpr auto kMaiorEsperaDosFiltros = std::chrono::seconds{300};

const char* nome_do_lado(Lado lado) { return lado == Lado::Comprado ? "comprado" : "vendido"; }

// The log writes a quantity at the perpetual's lot step and a price to the cent, as the screens do.
std::string btc(double q) { return core::formatar_numero(q, 3); }
std::string preco(double x) { return core::formatar_numero(x, 2); }

// True when the exchange answers that it has no such order. Most cancels take that as done, but
// for a target or an entry tip it can mean a fill, so `cancelar_alvos` and `cancelar_tudo_nosso`
// treat it apart.
bool ja_foi(const ErroDados& e) {
    const auto* r = e.como<ErroDados::Recusado>();
    return r && r->codigo == kOrdemNaoExiste;
}

// An order of ours as a failure names it: what it is and how much it closes or opens.
std::string nome_da_ordem(const OrdemAberta& o) {
    const char* qual = "a ordem";
    if (o.papel == PapelOrdem::PontaCompra) qual = "a ponta de compra";
    if (o.papel == PapelOrdem::PontaVenda) qual = "a ponta de venda";
    if (o.papel == PapelOrdem::Alvo) qual = "o alvo";
    if (o.papel == PapelOrdem::Stop) qual = "o stop";
    // A zero, negative or NaN quantity is named as the whole position; the negated comparison is
    // what lets NaN in here.
    if (!(o.quantidade > 0.0)) return fmt::format("{} da posição inteira", qual);
    return fmt::format("{} de {} BTC", qual, btc(o.quantidade));
}

// A cancel refused: the order stays on the book, named.
std::string segue_no_livro(const OrdemAberta& o, const ErroDados& e) {
    return fmt::format("{} segue no livro ({})", nome_da_ordem(o), e.texto());
}

// A cancel whose listing of the book failed cancelled nothing: what is ours there stays.
std::string sem_listagem(const ErroDados& e) {
    return fmt::format("nada foi cancelado: não consegui listar as ordens, e o que é nosso segue no livro ({})",
                       e.texto());
}

// Cancels each row in the listing's order; the texts of the failures that matter, each naming
// the order that stays on the book.
std::vector<std::string> cancelar_linhas(const ClienteFuturos& cliente, std::string_view simbolo,
                                         const std::vector<OrdemAberta>& linhas) {
    std::vector<std::string> falhas;
    for (const OrdemAberta& o : linhas) {
        // The listing's flag picks the route: algo orders are cancelled through a call of their
        // own, by client id without the symbol.
        auto r = o.algo ? cancelar_ordem_algo(cliente, o.id_cliente)
                        : cancelar_ordem_futuros(cliente, simbolo, o.id_cliente);
        // An order already gone is no failure, since the aim was to have it off the book. The loop
        // goes on after a refusal, so one order that stays does not keep the others there.
        if (!r && !ja_foi(r.error())) falhas.push_back(segue_no_livro(o, r.error()));
    }
    return falhas;
}

// An empty `so` takes both entry tips, a given one only that side. Gives the error text, or
// nothing when each chosen tip left the book or was already gone, which includes a listing with no
// tip at all.
std::optional<std::string> cancelar_pontas(const ClienteFuturos& cliente, std::string_view simbolo,
                                           std::optional<PapelOrdem> so) {
    auto abertas = listar_ordens_abertas(cliente, simbolo);
    if (!abertas) return sem_listagem(abertas.error());
    std::vector<OrdemAberta> pontas;
    for (OrdemAberta& o : *abertas) {
        const bool ponta = o.papel == PapelOrdem::PontaCompra || o.papel == PapelOrdem::PontaVenda;
        if (ponta && (!so || o.papel == so)) pontas.push_back(std::move(o));
    }
    if (auto r = resumir_cancelamentos(cancelar_linhas(cliente, simbolo, pontas)); !r) return r.error().texto();
    return std::nullopt;
}

// The listed orders of ours with these client ids leave the book.
std::optional<std::string> cancelar_ordens(const ClienteFuturos& cliente, std::string_view simbolo,
                                           const std::vector<std::string>& ids) {
    auto abertas = listar_ordens_abertas(cliente, simbolo);
    if (!abertas) return sem_listagem(abertas.error());
    // Ids that the listing does not hold drop out without an error: asked for A and B with only A
    // on the book, it cancels A and reports success.
    std::erase_if(*abertas, [&](const OrdemAberta& o) { return std::ranges::find(ids, o.id_cliente) == ids.end(); });
    if (auto r = resumir_cancelamentos(cancelar_linhas(cliente, simbolo, *abertas)); !r) return r.error().texto();
    return std::nullopt;
}

// Our take-profits leave the book; one that is gone already (filled, or cancelled meanwhile)
// is a failure here: what follows in the batch (a close of the setup's part) waits.
std::optional<std::string> cancelar_alvos(const ClienteFuturos& cliente, std::string_view simbolo) {
    auto abertas = listar_ordens_abertas(cliente, simbolo);
    if (!abertas) return sem_listagem(abertas.error());
    std::vector<std::string> falhas;
    for (const OrdemAberta& o : *abertas) {
        // Targets flagged as algo are passed over, because the cancel below is the one for plain
        // orders.
        if (o.papel != PapelOrdem::Alvo || o.algo) continue;
        auto r = cancelar_ordem_futuros(cliente, simbolo, o.id_cliente);
        if (r) continue;
        falhas.push_back(ja_foi(r.error()) ? fmt::format("o alvo {} já não estava no livro", o.id_cliente)
                                           : segue_no_livro(o, r.error()));
    }
    if (auto r = resumir_cancelamentos(falhas); !r) return r.error().texto();
    return std::nullopt;
}

// Tries the buy tip first and the sell tip even when the buy failed. One success out of two leaves
// both an order and an error in `resultado`, which `executar_comando_futuros` reads as partly done
// and carries on from.
void armar(const ClienteFuturos& cliente, std::string_view simbolo, const FiltroFuturos& filtro,
           const ComandoFuturos::ArmarPontas& c, ResultadoComando& resultado) {
    // Each tip's failure is kept: one refused beside one without an answer must not hide that
    // the other may still reach the book.
    std::vector<std::pair<const char*, std::string>> falhas;
    const auto uma = [&](PapelOrdem papel, double preco, const char* lado) {
        auto r = enviar_ponta_futuros(cliente, simbolo, filtro, papel, preco, c.quantidade);
        if (r) {
            resultado.ordens.push_back(std::move(*r));
        } else {
            falhas.emplace_back(lado, r.error().texto());
        }
    };
    if (c.compra) uma(PapelOrdem::PontaCompra, *c.compra, "a compra");
    if (c.venda) uma(PapelOrdem::PontaVenda, *c.venda, "a venda");
    if (falhas.empty()) return;
    // At most two tips are tried, so once an order is in there is exactly one failure to tell. The
    // last branch is reached only with two failures, which is why it may index [1]; two equal
    // texts, as when the same cause stops both, are said once.
    if (!resultado.ordens.empty()) {
        resultado.erro = fmt::format("uma das pontas não entrou: {}", falhas.front().second);
    } else if (falhas.size() == 1 || falhas[0].second == falhas[1].second) {
        resultado.erro = falhas.front().second;
    } else {
        resultado.erro = fmt::format("{}: {}; {}: {}", falhas[0].first, falhas[0].second, falhas[1].first, falhas[1].second);
    }
}

// Why a close decided on the reading that showed `esperada` must not go now: the account holds
// another position (or cannot be read). Nothing when it holds that one, or none was asked.
std::optional<std::string> posicao_mudou(const ClienteFuturos& cliente, std::string_view simbolo,
                                         const FiltroFuturos& filtro, std::optional<double> esperada) {
    if (!esperada) return std::nullopt;
    // NaN marks a position that was not read yet. The comparison further down would refuse it too,
    // as comparisons with NaN are false, but only after a needless query and with a text saying
    // the position had changed.
    if (std::isnan(*esperada)) return "o app ainda não leu a posição da conta; o fechamento espera a primeira leitura";
    auto p = consultar_posicao_futuros(cliente, simbolo);
    if (!p) return fmt::format("não consegui conferir a posição antes de fechar: {}", p.error().texto());
    // Half a lot step absorbs rounding in the doubles and still tells neighbouring sizes apart.
    // With a step of 0.001, 0.0500 against 0.0504 counts as the same position, while 0.050 against
    // 0.051 holds the close back.
    if (std::abs(p->quantidade - *esperada) <= filtro.passo / 2.0) return std::nullopt;
    return fmt::format("a posição na Binance ({} BTC) não é mais a da última leitura ({} BTC); o fechamento espera "
                       "uma leitura nova",
                       btc(p->quantidade), btc(*esperada));
}

// The notice of a target that did not go in while the stop stands.
std::string alvo_recusado(std::string_view recusa) {
    return fmt::format("o alvo não entrou ({}); o stop está no livro", recusa);
}

// Runs one command and puts a failed exchange call into `erro` as text, leaving it to the batch
// loop to decide what follows. `ordens` and `erro` may both be filled: a stop that went in beside
// a refused target gives one order and one error.
ResultadoComando executar_um(const ClienteFuturos& cliente, std::string_view simbolo, const FiltroFuturos& filtro,
                             const ComandoFuturos& comando) {
    ResultadoComando resultado{rotulo_comando_futuros(comando), {}, std::nullopt};
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // Each branch is compiled only for its own alternative, so it may use fields the
            // others lack. The chain has no final else: a new alternative of the variant would
            // compile without a branch here and do nothing when run.
            if constexpr (std::is_same_v<T, ComandoFuturos::CancelarPontas>) {
                resultado.erro = cancelar_pontas(cliente, simbolo, c.so);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarAlvo>) {
                resultado.erro = cancelar_alvos(cliente, simbolo);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarTudo>) {
                // Failure comes in two layers. If the listing fails, nothing was cancelled and its
                // error is told; if single cancels fail, their texts are folded into one.
                auto falhas = cancelar_tudo_nosso(cliente, simbolo);
                if (!falhas) {
                    resultado.erro = sem_listagem(falhas.error());
                } else if (auto r = resumir_cancelamentos(*falhas); !r) {
                    resultado.erro = r.error().texto();
                }
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ArmarPontas>) {
                armar(cliente, simbolo, filtro, c, resultado);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::Proteger>) {
                // Recorded before any call, so the size asked for is known even when the stop does
                // not go in.
                resultado.quantidade_do_stop = c.quantidade;
                auto r = proteger_posicao(cliente, simbolo, filtro, c.lado, c.quantidade, c.alvo, c.stop,
                                          [&] { return posicao_mudou(cliente, simbolo, filtro, c.se_a_posicao_for); });
                if (r) {
                    // On this path there is a stop order to record, while the target is optional.
                    // A refused target is told as an error beside the stop, and since an order is
                    // present the batch does not stop for it.
                    if (r->alvo) resultado.ordens.push_back(std::move(*r->alvo));
                    resultado.ordens.push_back(std::move(r->stop));
                    if (r->recusa_do_alvo) {
                        resultado.erro = alvo_recusado(*r->recusa_do_alvo);
                    }
                } else {
                    // A failed protection may carry a closing order. It is listed with the error
                    // so that the order is not lost from the report, and its presence also lets
                    // the batch go on.
                    if (r.error().fechamento) resultado.ordens.push_back(std::move(*r.error().fechamento));
                    resultado.erro = std::move(r.error().texto);
                }
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ColocarAlvo>) {
                auto r = colocar_alvo_futuros(cliente, simbolo, filtro, c.lado, c.quantidade, c.alvo);
                if (r) {
                    resultado.ordens.push_back(std::move(*r));
                } else {
                    // The text says the stop is on the book, but nothing here looks it up: the
                    // command is meant for a position whose stop already stands.
                    resultado.erro = alvo_recusado(r.error().texto());
                }
            } else if constexpr (std::is_same_v<T, ComandoFuturos::FecharAMercado>) {
                // Compared just before the close, because a size decided on an older reading could
                // close the wrong amount. On a mismatch nothing is sent, and an error without
                // orders ends the batch.
                if (auto mudou = posicao_mudou(cliente, simbolo, filtro, c.se_a_posicao_for)) {
                    resultado.erro = std::move(*mudou);
                    return;
                }
                auto r = fechar_a_mercado_futuros(cliente, simbolo, filtro, c.lado, c.quantidade);
                if (r) {
                    resultado.ordens.push_back(std::move(*r));
                } else {
                    resultado.erro = r.error().texto();
                }
            } else if constexpr (std::is_same_v<T, ComandoFuturos::Alavancagem>) {
                if (auto r = ajustar_alavancagem(cliente, simbolo, c.vezes); !r) resultado.erro = r.error().texto();
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ColocarStop>) {
                resultado.quantidade_do_stop = c.quantidade;
                auto r = colocar_stop_futuros(cliente, simbolo, filtro, c.lado, c.quantidade, c.stop);
                if (r) {
                    resultado.ordens.push_back(std::move(*r));
                } else {
                    // `troca` does not change what is sent, only what the user is told remains:
                    // the earlier stop or none. Taking the earlier stop off the book is not part
                    // of this command.
                    resultado.erro =
                        c.troca ? fmt::format("o stop novo não entrou ({}); o stop que estava no livro continua",
                                              r.error().texto())
                                : fmt::format("o stop não entrou ({}); nenhum stop nosso está no livro", r.error().texto());
                }
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarOrdens>) {
                resultado.erro = cancelar_ordens(cliente, simbolo, c.ids_cliente);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ConferirFechamento> ||
                                 std::is_same_v<T, ComandoFuturos::ConferirAlvo> ||
                                 std::is_same_v<T, ComandoFuturos::ConferirPonta> ||
                                 std::is_same_v<T, ComandoFuturos::ConferirStop>) {
                // Stamped before the query goes out, so the time is not later than the state the
                // answer describes.
                resultado.enviado_ms = milissegundos_utc(cliente.servico.agora());
                // Only the stop look-up asks the algo endpoint; closes, targets and tips are
                // looked up as plain orders.
                auto r = std::is_same_v<T, ComandoFuturos::ConferirStop>
                             ? consultar_ordem_algo(cliente, simbolo, c.id_cliente)
                             : consultar_ordem_futuros(cliente, simbolo, c.id_cliente);
                if (r) {
                    resultado.ordens.push_back(std::move(*r));
                } else if (ordem_inexistente(r.error())) {
                    // No refusal: the exchange has no order of that client id, not yet or never.
                    resultado.erro = fmt::format("a Binance não conhece esta ordem ({}): ela não entrou, ou ainda não "
                                                 "chegou ao livro",
                                                 kOrdemNaoEncontrada);
                } else {
                    resultado.erro = r.error().texto();
                }
            }
        },
        comando.valor);
    return resultado;
}

// "Não consegui ler a conta de futuros: …", followed by what the commands had done, so that
// orders placed before the failed reading are never silently forgotten.
std::string texto_da_leitura_falha(const ErroDados& erro, const std::vector<ResultadoComando>& resultados) {
    std::string texto = fmt::format("Não consegui ler a conta de futuros: {}", erro.texto());
    if (resultados.empty()) return texto;
    texto += " — antes da leitura: ";
    // Gives, for example, "A: reason | B: feito (1 ordem(ns) na Binance)". The order count is
    // added after an error as well, since a command that was only partly done still left orders at
    // the exchange.
    for (std::size_t i = 0; i < resultados.size(); ++i) {
        const ResultadoComando& r = resultados[i];
        if (i > 0) texto += " | ";
        texto += r.rotulo;
        texto += ": ";
        if (r.erro) {
            texto += *r.erro;
        } else {
            texto += "feito";
        }
        if (!r.ordens.empty()) texto += fmt::format(" ({} ordem(ns) na Binance)", r.ordens.size());
    }
    return texto;
}

}  // namespace

// The label goes into each result and into the text of a failed account reading. The final else
// reads `vezes`, so an alternative without that field and without a branch of its own does not
// compile here.
std::string rotulo_comando_futuros(const ComandoFuturos& comando) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ComandoFuturos::CancelarPontas>) {
                // Anything other than the buy tip is named as the sell tip, so `so` is expected to
                // hold one of the two entry roles or nothing.
                if (c.so) return c.so == PapelOrdem::PontaCompra ? "cancelar a ponta de compra" : "cancelar a ponta de venda";
                return "cancelar as pontas";
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarTudo>) {
                return "cancelar tudo o que é nosso";
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ArmarPontas>) {
                const std::string q = btc(c.quantidade);
                if (c.compra && c.venda) {
                    return fmt::format("armar {} BTC: compra em {} e venda em {}", q, preco(*c.compra), preco(*c.venda));
                }
                if (c.compra) return fmt::format("armar {} BTC na compra, em {}", q, preco(*c.compra));
                if (c.venda) return fmt::format("armar {} BTC na venda, em {}", q, preco(*c.venda));
                return "armar nada";
            } else if constexpr (std::is_same_v<T, ComandoFuturos::Proteger>) {
                return fmt::format("proteger {} BTC {}: alvo {}, stop {}", btc(c.quantidade), nome_do_lado(c.lado),
                                   preco(c.alvo), preco(c.stop));
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ColocarAlvo>) {
                return fmt::format("pôr só o alvo de {} BTC {} em {}", btc(c.quantidade), nome_do_lado(c.lado),
                                   preco(c.alvo));
            } else if constexpr (std::is_same_v<T, ComandoFuturos::FecharAMercado>) {
                return fmt::format("fechar {} BTC {} a mercado", btc(c.quantidade), nome_do_lado(c.lado));
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ConferirStop>) {
                return fmt::format("conferir o stop {}", c.id_cliente);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ConferirFechamento>) {
                return fmt::format("conferir o fechamento {}", c.id_cliente);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ConferirAlvo>) {
                return fmt::format("conferir o alvo {}", c.id_cliente);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ConferirPonta>) {
                return fmt::format("conferir a ponta {}", c.id_cliente);
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarAlvo>) {
                return "cancelar o alvo";
            } else if constexpr (std::is_same_v<T, ComandoFuturos::ColocarStop>) {
                return fmt::format("{} {} BTC {} em {}", c.troca ? "trocar o stop por um de" : "pôr um stop de",
                                   btc(c.quantidade), nome_do_lado(c.lado), preco(c.stop));
            } else if constexpr (std::is_same_v<T, ComandoFuturos::CancelarOrdens>) {
                return fmt::format("cancelar {}", fmt::join(c.ids_cliente, ", "));
            } else {
                return fmt::format("alavancagem {}×", c.vezes);
            }
        },
        comando.valor);
}

// Runs the commands in the order given. Skipped and unreached commands leave no result, so the
// list can be shorter than `comandos` and an index in one need not match the other.
std::vector<ResultadoComando> executar_comando_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                       const FiltroFuturos& filtro,
                                                       const std::vector<ComandoFuturos>& comandos) {
    std::vector<ResultadoComando> resultados;
    // After a cancel that failed, only the protection of a position still goes: a stop held back
    // by a tip that would not leave the book would leave a fill bare, while new tips armed over
    // old ones would double the entry.
    bool so_protecao = false;
    for (const ComandoFuturos& c : comandos) {
        // Besides new tips, a market close, a leverage change and the look-ups are not counted as
        // protection, so a failed cancel earlier in the batch skips them too.
        const bool protege = std::holds_alternative<ComandoFuturos::Proteger>(c.valor) ||
                             std::holds_alternative<ComandoFuturos::ColocarAlvo>(c.valor) ||
                             std::holds_alternative<ComandoFuturos::ColocarStop>(c.valor);
        if (so_protecao && !protege) continue;
        resultados.push_back(executar_um(cliente, simbolo, filtro, c));
        const ResultadoComando& r = resultados.back();
        // An error beside a placed order counts as partly done and does not stop the batch: one
        // tip refused while the other went in, or a target refused while the stop stands.
        if (!r.erro || !r.ordens.empty()) continue;
        // A look-up changes nothing on the book: what it could not learn is asked again at the
        // next reading, and the batch goes on.
        if (c.consulta()) continue;
        const bool cancelamento = std::holds_alternative<ComandoFuturos::CancelarPontas>(c.valor) ||
                                  std::holds_alternative<ComandoFuturos::CancelarTudo>(c.valor) ||
                                  std::holds_alternative<ComandoFuturos::CancelarAlvo>(c.valor) ||
                                  std::holds_alternative<ComandoFuturos::CancelarOrdens>(c.valor);
        // Another kind of command that failed and placed nothing ends the batch, even a protective
        // one. With a failed cancel, new tips and a stop, the tips are skipped and the stop is
        // still sent; with a failed market close and a stop, the stop is not reached.
        if (!cancelamento) break;
        so_protecao = true;
    }
    return resultados;
}

// The entry tips leave first. A tip listed a moment ago and gone when its cancel lands may have
// filled: the position may now hold a part of the setup's that the reading behind this command
// never saw. Its stops and targets then stay, each said to stay, for the next reading to judge.
std::expected<std::vector<std::string>, ErroDados> cancelar_tudo_nosso(const ClienteFuturos& cliente,
                                                                       std::string_view simbolo) {
    auto abertas = listar_ordens_abertas(cliente, simbolo);
    if (!abertas) return std::unexpected(std::move(abertas.error()));
    std::vector<OrdemAberta> saidas;
    std::vector<std::string> falhas;
    std::optional<std::string> saiu_antes;
    for (const OrdemAberta& o : *abertas) {
        // Orders other than entry tips wait here until the fate of all the tips is known, because
        // a tip that vanished anywhere in the listing decides for all of them.
        if (o.papel != PapelOrdem::PontaCompra && o.papel != PapelOrdem::PontaVenda) {
            saidas.push_back(o);
            continue;
        }
        auto r = cancelar_ordem_futuros(cliente, simbolo, o.id_cliente);
        if (r) continue;
        if (ja_foi(r.error())) {
            // A later vanished tip overwrites an earlier one in the text; a single one is enough
            // to hold the stops and targets back.
            saiu_antes = nome_da_ordem(o);
        } else {
            falhas.push_back(segue_no_livro(o, r.error()));
        }
    }
    // No tip vanished, so the stops and targets are cancelled as well. A tip whose cancel failed
    // for another reason is in `falhas` but does not hold them back.
    if (!saiu_antes) {
        std::ranges::move(cancelar_linhas(cliente, simbolo, saidas), std::back_inserter(falhas));
        return falhas;
    }
    // These cancels were withheld, not refused, yet they join the same list: the command then
    // counts as failed, and the batch goes on with protection only. With no stop or target listed,
    // a vanished tip adds nothing and the cancel can still succeed.
    for (const OrdemAberta& o : saidas) {
        falhas.push_back(fmt::format("{} segue no livro ({} saiu do livro antes de ser cancelada e pode ter executado)",
                                     nome_da_ordem(o), *saiu_antes));
    }
    return falhas;
}

// An empty list is success. Otherwise the texts are counted and joined into one refusal, with code
// 0 because several failures have no single exchange code: two give "não consegui cancelar 2
// ordem(ns) nossa(s): a; b".
std::expected<void, ErroDados> resumir_cancelamentos(const std::vector<std::string>& falhas) {
    if (falhas.empty()) return {};
    return std::unexpected(ErroDados::Recusado{
        0, fmt::format("não consegui cancelar {} ordem(ns) nossa(s): {}", falhas.size(), fmt::join(falhas, "; "))});
}

// The cache holds filters for one environment at a time, so asking for another gives null, as does
// an entry that is ten minutes old or more. The shared pointer keeps the filters alive for the
// caller even if another thread replaces the entry meanwhile.
std::shared_ptr<const FiltroFuturos> CacheDeFiltrosFuturos::fresco(Ambiente ambiente,
                                                                   std::chrono::steady_clock::time_point agora) const {
    std::lock_guard g(trava_);
    if (!entrada_ || entrada_->ambiente != ambiente) return nullptr;
    // A clock that went back leaves the age unknown: the entry still counts as fresh.
    if (agora >= entrada_->quando && agora - entrada_->quando >= kValidadeDosFiltros) return nullptr;
    return entrada_->filtros;
}

void CacheDeFiltrosFuturos::guardar(Ambiente ambiente, std::chrono::steady_clock::time_point quando,
                                    FiltroFuturos filtros) {
    // Built before the lock is taken, which keeps the locked part short. Readers that hold the
    // former pointer keep reading the former filters, as the entry is replaced and not edited.
    auto novo = std::make_shared<const FiltroFuturos>(std::move(filtros));
    std::lock_guard g(trava_);
    entrada_ = Entrada{ambiente, quando, std::move(novo)};
    // A good fetch forgets the failures of this environment, so the next failure starts again from
    // the first wait.
    falhas_.erase(ambiente);
}

std::chrono::seconds CacheDeFiltrosFuturos::falhou(Ambiente ambiente, std::chrono::steady_clock::time_point quando) {
    std::lock_guard g(trava_);
    // The first failure creates the entry with a zero wait, and that zero is what selects the
    // first wait below instead of doubling. Each environment has its own entry, so failures on the
    // test network do not hold back the live one.
    Falhas& f = falhas_[ambiente];
    f.ultima_espera = f.ultima_espera.count() == 0 ? kPrimeiraEsperaDosFiltros
                                                   : std::min(f.ultima_espera * 2, kMaiorEsperaDosFiltros);
    f.ate = quando + f.ultima_espera;
    return f.ultima_espera;
}

std::optional<std::chrono::seconds> CacheDeFiltrosFuturos::espera(Ambiente ambiente,
                                                                  std::chrono::steady_clock::time_point agora) const {
    std::lock_guard g(trava_);
    auto it = falhas_.find(ambiente);
    // Nothing means that a fetch may be tried now: either no failure is on record or its wait has
    // run out. The entry stays after the wait ends, so that another failure goes on doubling from
    // it.
    if (it == falhas_.end() || agora >= it->second.ate) return std::nullopt;
    // A clock that went back never waits longer than the wait itself.
    return std::min(std::chrono::ceil<std::chrono::seconds>(it->second.ate - agora), it->second.ultima_espera);
}

CacheDeFiltrosFuturos& cache_de_filtros_futuros() {
    // Built once, on the first call, even when several threads make it at the same time.
    static CacheDeFiltrosFuturos cache;
    return cache;
}

// The order of the steps matters. Paper mode and bad keys fail before filters are looked for; the
// filters must be at hand before a command runs, as placing orders takes them; and the account is
// read last, so that the reading comes after whatever the commands did.
std::expected<SituacaoFuturosLida, FalhaDeFuturos> atender_pedido_futuros(const PedidoFuturos& pedido,
                                                                          const ServicosDeFuturos& servicos) {
    auto cliente = ClienteFuturos::novo(pedido.ambiente, pedido.chave, pedido.segredo, servicos.servico);
    if (!cliente) return std::unexpected(FalhaDeFuturos{fmt::format("Modo real: {}", cliente.error().texto()), {}});

    // A cache given by the caller replaces the process-wide one, which keeps its filters and waits
    // apart from other requests.
    CacheDeFiltrosFuturos& cache = servicos.cache ? *servicos.cache : cache_de_filtros_futuros();
    std::shared_ptr<const FiltroFuturos> filtros = cache.fresco(pedido.ambiente, servicos.monotonico());
    if (!filtros) {
        // While the wait lasts there is no fetch and no command runs. The seconds left go back
        // with the failure, so the caller can tell when to ask again.
        if (auto resta = cache.espera(pedido.ambiente, servicos.monotonico())) {
            return std::unexpected(FalhaDeFuturos{
                fmt::format("Sem os limites do {} da Binance: tento de novo em {} s.", kSimbolo, resta->count()), {}, resta});
        }
        auto lidos = buscar_filtros_futuros(pedido.ambiente, kSimbolo, servicos.servico);
        if (!lidos) {
            // The clock is read again after the fetch, so the wait counts from the failure and not
            // from the start of a request that may have been slow.
            const auto de_novo = cache.falhou(pedido.ambiente, servicos.monotonico());
            return std::unexpected(FalhaDeFuturos{fmt::format("Não consegui os limites do {}: {}. Tento de novo em {} s.",
                                                              kSimbolo, lidos.error().texto(), de_novo.count()),
                                                  {},
                                                  de_novo});
        }
        // The copy for this request must be made first, because the next statement moves the
        // contents of `lidos` into the cache.
        filtros = std::make_shared<const FiltroFuturos>(*lidos);
        cache.guardar(pedido.ambiente, servicos.monotonico(), std::move(*lidos));
    }

    // Failed commands do not end the request: their errors travel inside the results, and the
    // account is read all the same.
    std::vector<ResultadoComando> resultados = executar_comando_futuros(*cliente, kSimbolo, *filtros, pedido.comandos);
    auto conta = consultar_conta_futuros(*cliente, kSimbolo, pedido.desde_ms, pedido.ler_negocios, pedido.ler_saldo);
    if (!conta) {
        // Orders may already be at the exchange when this reading fails, so the results go out
        // with the failure. The text is built first, since the results are moved away in the next
        // statement.
        std::string texto = texto_da_leitura_falha(conta.error(), resultados);
        return std::unexpected(FalhaDeFuturos{std::move(texto), std::move(resultados)});
    }
    return SituacaoFuturosLida{std::move(resultados), std::move(*conta)};
}

}  // namespace qor::data
