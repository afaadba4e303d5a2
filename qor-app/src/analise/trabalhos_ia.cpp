/*
 * Runs the AI analyses on background threads and files each outcome where the window can read it.
 * Both jobs check the settings, fetch the prompt, call the model and strip the secrets from
 * failure texts. The batch takes items from a shared queue until it is empty and repeats calls
 * refused for volume; the Bitcoin job writes one slot and tries once. Jobs own copies of their
 * settings and share ownership of the state, since the threads outlive the calls that start them.
 */
#include "analise/trabalhos_ia.hpp"

#include <thread>

#include <fmt/format.h>

#include "http/endereco.hpp"
#include "recuo.hpp"
#include "openai_b3/analise_b3.hpp"
#include "utf8.hpp"
#include "worker/barreira.hpp"
#include "worker/worker.hpp"

namespace qor::app {

namespace {

// Four calls have three waits between them: the fourth refusal returns before the table is read,
// so the index `chamada - 1` stays within 0 to 2. Raising this number needs more entries in
// `kEsperas`.
constexpr int kChamadas = 4;
constexpr std::chrono::seconds kEsperas[] = {std::chrono::seconds{5}, std::chrono::seconds{15},
                                             std::chrono::seconds{45}};
// A longer pause than this holds the whole batch back for too long: the asset fails and says so.
constexpr std::chrono::seconds kEsperaMaxima{300};

// Empty when the thread started; otherwise the text of the failure.
std::optional<std::string> lancar(const ServicosIa& servicos, const std::string& nome, std::function<void()> corpo) {
    const bool ok = servicos.lancar ? servicos.lancar(nome, std::move(corpo)) : lancar_thread_nomeada(nome, std::move(corpo));
    if (ok) return std::nullopt;
    return "não subiu a thread: o sistema não deixou criar mais uma thread";
}

void repintar_se(const Repintar& r) {
    if (r) r();
}

// True only for a `Mensagem` error with this refusal. `analisar_item` relies on that when it later
// dereferences the same `como` result without a null check.
bool limite_de_uso(const data::ErroDados& e) {
    const auto* m = e.como<data::ErroDados::Mensagem>();
    return m && m->recusa == data::RecusaIa::LimiteDeUso;
}

// Every text a job hands to the window goes through here: a server may echo the key or the
// token in any field of any reply, and the window shows and keeps what it is given.
std::string sem_segredos(std::string texto, const data::ContextoIa& contexto) {
    // Both the trimmed secret and the one as typed are looked for, because a reply may carry the
    // key without the blanks saved around it. The second pass runs only when the two differ.
    for (const std::string* s : {&contexto.chave, &contexto.acesso}) {
        const auto segredo = data::aparar(*s);
        texto = data::sem_segredo(texto, segredo);
        if (segredo.size() != s->size()) texto = data::sem_segredo(texto, *s);
    }
    return texto;
}

// The cause comes from an exception, whose text may quote a request, so it is filtered like a
// server's reply.
std::string falha_inesperada(std::string_view causa, const data::ContextoIa& contexto) {
    return sem_segredos(fmt::format("Falha inesperada na análise: {}", causa), contexto);
}

// One asset of the batch, its outcome filed in `trabalhos`; a refusal for volume is asked again.
void analisar_item(const data::ContextoIa& contexto, const ItemDaFila& item, EstadoTrabalhos& trabalhos,
                   const ServicosIa& servicos, const Repintar& repintar) {
    // Fetched once per asset and reused by every repeated call, so a refusal for volume does not
    // request the prompt again.
    auto pedido = preparar_pedido_ia(contexto, item.ticker, servicos.prompt);
    if (!pedido) {
        trabalhos.falhar(item.ticker, sem_segredos(std::move(pedido.error()), contexto));
        return;
    }
    // Lives outside the loop because the final failure quotes the last wait: the refusal of call 4
    // shows the text written after call 3.
    std::string espera;
    for (int chamada = 1;; ++chamada) {
        auto analise = data::analisar_ativo_b3(*pedido, item.dados, servicos.chat);
        if (analise) {
            trabalhos.concluir(item.ticker, std::move(*analise));
            return;
        }
        // Only a volume refusal is worth repeating; every other error ends the asset at once.
        if (!limite_de_uso(analise.error())) {
            trabalhos.falhar(item.ticker, sem_segredos(analise.error().texto(), contexto));
            return;
        }
        if (chamada == kChamadas) {
            trabalhos.falhar(item.ticker, fmt::format("a IA segue recusando por limite de uso ({})", espera));
            return;
        }
        // The table gives 5 s after the first refusal; a wait requested by the service replaces
        // it, whether shorter or longer.
        auto w = kEsperas[chamada - 1];
        const auto& retry_after = analise.error().como<data::ErroDados::Mensagem>()->retry_after;
        if (auto pedida = data::espera_pedida(retry_after ? std::optional<std::string_view>(*retry_after) : std::nullopt)) {
            w = *pedida;
        }
        // Checked before a turn is reserved, so an asset that gives up here takes no place among
        // the waiting requests. Exactly 300 s is still accepted.
        if (w > kEsperaMaxima) {
            trabalhos.falhar(item.ticker, fmt::format("limite de uso da IA; a IA pediu para esperar {} s", w.count()));
            return;
        }
        // The service's pause is shared with every other analysis: this one waits for it to end and then
        // for its turn among the requests it held, which leave spaced out rather than all at once.
        if (servicos.chat.pausas) {
            const auto agora = servicos.chat.agora();
            const auto vez = servicos.chat.pausas->reservar_vez(data::http::origem(servicos.chat.base), agora,
                                                                agora + w, kEsperaMaxima);
            if (!vez) {
                trabalhos.falhar(item.ticker, fmt::format("limite de uso da IA; a vez deste pedido passa de {} s",
                                                          kEsperaMaxima.count()));
                return;
            }
            // The turn may fall later than the pause itself, so the wait is measured again from
            // the same `agora`. Rounding up keeps the request from leaving early: 7.2 s becomes 8
            // s.
            w = std::chrono::ceil<std::chrono::seconds>(*vez - agora);
        }
        espera = fmt::format("limite de uso da IA; esperando {} s (tentativa {})", w.count(), chamada);
        trabalhos.aguardar(item.ticker, espera);
        repintar_se(repintar);
        if (servicos.esperar) {
            servicos.esperar(w);
        } else {
            std::this_thread::sleep_for(w);
        }
        // Puts the asset back to analysing before the next call, or the window would go on showing
        // the wait while the request runs.
        trabalhos.registrar_item(item.ticker, Analisando{});
    }
}

}  // namespace

std::optional<std::string> falta_para_a_ia(const data::ContextoIa& contexto, const data::ServicoPrompt& prompt) {
    std::vector<std::string> falta;
    if (data::aparar(contexto.chave).empty()) falta.push_back("a chave da IA");
    if (data::aparar(contexto.acesso).empty()) falta.push_back("o acesso ao serviço de prompts");
    if (data::aparar(prompt.base).empty()) falta.push_back("o endereço do serviço de prompts");
    if (falta.empty()) return std::nullopt;
    std::string lista = falta[0];
    // The last item is joined with " e " and the ones before it with commas, so three missing
    // items read "a, b e c" and two read "a e b".
    for (std::size_t i = 1; i < falta.size(); ++i) lista += (i + 1 == falta.size() ? " e " : ", ") + falta[i];
    return fmt::format("Falta {} para a análise: informe nos Ajustes, em \"Análise da IA\".", lista);
}

std::expected<data::PedidoIa, std::string> preparar_pedido_ia(const data::ContextoIa& contexto, std::string_view ticker,
                                                              const data::ServicoPrompt& servico) {
    // Checked before the prompt request, so incomplete settings cost no network call.
    if (auto falta = falta_para_a_ia(contexto, servico)) return std::unexpected(std::move(*falta));
    auto prompt = data::buscar_prompt_ia(contexto.acesso, contexto.origem, ticker, servico);
    if (!prompt) return std::unexpected(std::move(prompt.error()));
    return data::montar_pedido_ia(contexto, contexto.origem, *prompt);
}

void lancar_analises_lote(const std::shared_ptr<EstadoTrabalhos>& trabalhos, DadosAnaliseB3 dados,
                          data::ContextoIa contexto, std::uint64_t lote, ServicosIa servicos, Repintar repintar) {
    // Copied first because `dados` is moved into the queue on the next line.
    const std::string ticker = dados.ticker;
    const auto entrada = trabalhos->enfileirar({ticker, std::move(dados)}, lote);
    // Any other answer means there is no thread to start here. A batch already running goes on
    // with the settings and services captured when it began, not the ones passed in this call.
    if (entrada != EstadoTrabalhos::Entrada::IniciarThread) {
        repintar_se(repintar);
        return;
    }
    // Everything is captured by value: the thread is detached, and references to this function's
    // parameters would dangle once it returns.
    auto falha = lancar(servicos, "qor-ia-b3",
                        [contexto = std::move(contexto), trabalhos, servicos, repintar] {
                            // Whatever escapes the items' own barrier ends the batch, never the program:
                            // the analyses already filed stay for the window.
                            com_barreira([&] { executar_analises_lote(contexto, trabalhos, servicos, repintar); },
                                         [&](std::string_view causa) {
                                             trabalhos->falhar_fila(falha_inesperada(causa, contexto));
                                             repintar_se(repintar);
                                         });
                        });
    // With no thread to take the items, the failure is filed for the queue here instead of leaving
    // them waiting.
    if (falha) trabalhos->falhar_fila(*falha);
}

void executar_analises_lote(const data::ContextoIa& contexto, const std::shared_ptr<EstadoTrabalhos>& trabalhos,
                            const ServicosIa& servicos, const Repintar& repintar) {
    while (true) {
        auto item = trabalhos->proximo();
        // Repaints even when the queue is empty, so the window also shows the end of the batch.
        // The other repaint, after the item, shows its outcome before the next one is taken.
        repintar_se(repintar);
        if (!item) return;
        // An exception in one asset fails that asset only; the batch goes on with the next.
        com_barreira([&] { analisar_item(contexto, *item, *trabalhos, servicos, repintar); },
                     [&](std::string_view causa) { trabalhos->falhar(item->ticker, falha_inesperada(causa, contexto)); });
        repintar_se(repintar);
    }
}

EstadoAnaliseCripto ler_estado_analise_cripto(const AnaliseCripto& slot) {
    // The return value is copied while the guard is still held, so the caller gets a whole state
    // that later writes cannot change.
    std::lock_guard l(slot.trava);
    return slot.estado;
}

void gravar_estado_analise_cripto(AnaliseCripto& slot, EstadoAnaliseCripto estado) {
    EstadoAnaliseCripto antigo;  // released outside the lock
    // Locals are destroyed in reverse order, so the guard unlocks before `antigo` frees the old
    // outcome. Swapping the two declarations would free it under the lock.
    std::lock_guard l(slot.trava);
    antigo = std::exchange(slot.estado, std::move(estado));
}

void lancar_analise_cripto(const std::shared_ptr<AnaliseCripto>& slot, data::ContextoIa contexto,
                           data::DadosAnaliseBtc dados, ServicosIa servicos, Repintar repintar) {
    {
        // The test and the change to running share one lock, so two starts cannot both pass. The
        // block ends before the repaint, which therefore runs unlocked.
        std::lock_guard l(slot->trava);
        if (std::holds_alternative<ia::Rodando>(slot->estado)) return;
        slot->estado = ia::Rodando{};
    }
    repintar_se(repintar);
    auto falha = lancar(servicos, "qor-ia",
                        [contexto = std::move(contexto), dados = std::move(dados), slot, servicos, repintar] {
                            com_barreira([&] { executar_analise_cripto(contexto, dados, slot, servicos, repintar); },
                                         [&](std::string_view causa) {
                                             // The slot must leave "running", or no analysis could start again.
                                             gravar_estado_analise_cripto(
                                                 *slot, ia::Falhou{falha_inesperada(causa, contexto)});
                                             slot->contador.fetch_add(1);
                                             repintar_se(repintar);
                                         });
                        });
    // No job exists to write an outcome in this case, so the slot is taken out of running here;
    // otherwise later requests would be ignored.
    if (falha) gravar_estado_analise_cripto(*slot, ia::Falhou{*falha});
}

void executar_analise_cripto(const data::ContextoIa& contexto, const data::DadosAnaliseBtc& dados,
                             const std::shared_ptr<AnaliseCripto>& slot, const ServicosIa& servicos,
                             const Repintar& repintar) {
    // Each branch only fills this local; the slot is written once, after the requests, so its lock
    // is not held while they run.
    EstadoAnaliseCripto resultado;
    auto pedido = preparar_pedido_ia(contexto, "BTC", servicos.prompt);
    if (!pedido) {
        resultado = ia::Falhou{sem_segredos(std::move(pedido.error()), contexto)};
    } else if (auto e = data::sugerir_estruturas_btc(*pedido, dados, servicos.chat)) {
        resultado = ia::Pronta{std::move(*e)};
    } else {
        resultado = ia::Falhou{sem_segredos(e.error().texto(), contexto)};
    }
    // The outcome must be stored before the counter moves: a reader that saw the new count first
    // could pick up the running state and take it for the result.
    gravar_estado_analise_cripto(*slot, std::move(resultado));
    slot->contador.fetch_add(1);
    repintar_se(repintar);
}

}  // namespace qor::app
