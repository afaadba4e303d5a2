/*
 * Shows the structures that were sent to the exchange, with their fills, fees, doubtful orders and
 * any disagreement with the account's positions. `bloco_enviado` turns one structure into
 * ready-made texts and flags without drawing, and `desenhar_bloco` lays them out and records
 * clicks in `acoes`. The public function joins the two for each sent structure and opens the
 * zeroing dialog for the one that is pending. Clicks are only requests: the caller must carry them
 * out and hand back the pending key and the set of orders being checked on a later call.
 */
#include "telas/estruturas/enviadas_na_conta.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "fmt.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/conferencia.hpp"
#include "simulador_btc/envio_de_pernas.hpp"
#include "simulador_btc/payoff.hpp"
#include "telas/estruturas/dialogos.hpp"
#include "telas/estruturas/estilo.hpp"
#include "telas/estruturas/textos.hpp"
#include "ui/tema.hpp"

namespace qor::app::telas::estruturas {

namespace {

using core::formatar_numero;

// Returns the first position with this symbol, or null when there is none. The pointer refers into
// the caller's vector, so it holds only while that vector is left unchanged.
const data::PosicaoOpcao* posicao_na_conta(const std::vector<data::PosicaoOpcao>& posicoes, std::string_view simbolo) {
    for (const auto& p : posicoes) {
        if (p.simbolo == simbolo) return &p;
    }
    return nullptr;
}

}  // namespace

BlocoEnviado bloco_enviado(const simulador_btc::Acompanhada& a, const std::vector<data::SerieCripto>& linhas,
                           const std::vector<data::PosicaoOpcao>* posicoes, bool mesmo_ambiente,
                           core::DataHora agora, bool enviando, const std::set<std::string>* em_conferencia) {
    BlocoEnviado b;
    b.nome = a.nome;
    b.vencimento = fmt::format("{:02}/{:02}", unsigned(a.vencimento.day()), unsigned(a.vencimento.month()));
    const auto aberta = simulador_btc::posicao_aberta(a);
    const auto duvidas = simulador_btc::ordens_de_estado_desconhecido(a);
    b.de_pe = !aberta.empty();
    // The order of the tests sets the precedence. A structure with something open reads "de pé"
    // even if another order is in doubt; the doubt then shows in its own row and keeps the zeroing
    // button off.
    b.estado = b.de_pe              ? "de pé"
               : !duvidas.empty()   ? "estado desconhecido"
               : a.zeragem          ? "zerada"
                                    : "encerrada";
    // While something is open the result is an estimate at the current chain, and the time to
    // expiry applies. Once nothing is open it is the realised result. Either may be empty, which
    // the drawing handles separately.
    if (b.de_pe) {
        b.resultado = simulador_btc::resultado_se_zerar_agora(a, linhas);
        b.prazo = texto_do_vencimento(a.vencimento, agora);
    } else {
        b.resultado = simulador_btc::resultado_real(a);
    }
    // Zeroing with an order of unknown outcome would close only what is known.
    b.zerar_habilitado = b.de_pe && !enviando && duvidas.empty();
    // Without a sending run there are no legs, fees or account to compare, so the remaining fields
    // keep their defaults.
    if (!a.execucao) return b;
    const simulador_btc::Envio& envio = *a.execucao;
    b.hora_do_envio = hora_em_brasilia(envio.quando);

    // A reading of another environment's account says nothing about these orders.
    static const std::vector<data::PosicaoOpcao> nenhuma;
    // Null both when the account hasn't been read and when the reading belongs to another
    // environment. Later steps test this pointer, not `conta`, because an empty `conta` could also
    // be a real account without positions.
    const std::vector<data::PosicaoOpcao>* lida = mesmo_ambiente ? posicoes : nullptr;
    const auto& conta = lida ? *lida : nenhuma;
    for (const auto& p : envio.pernas) {
        const bool desconhecida = simulador_btc::de_estado_desconhecido(p);
        // Legs that were neither filled nor left in doubt never became a position, so they get no
        // row.
        if (!simulador_btc::executada(p) && !desconhecida) continue;
        LinhaEnviada l;
        l.comprou = p.comprada;
        l.simbolo = p.simbolo;
        l.desconhecida = desconhecida;
        // The filled amount of an order in doubt isn't known, so a question mark takes the place
        // of its quantity.
        l.contratos = desconhecida ? "?" : formatar_numero(p.quantidade, 2);
        l.entrada = formatar_numero(p.preco, 1);
        const data::SerieCripto* linha = linha_da_cadeia(linhas, p.simbolo);
        // The price at which the leg could be closed now: a bought leg is sold at the bid, a sold
        // leg is bought back at the ask. A dash means the symbol isn't in the chain.
        l.agora = linha ? formatar_numero(p.comprada ? linha->bid : linha->ask, 1) : "—";
        const data::PosicaoOpcao* na_conta = posicao_na_conta(conta, p.simbolo);
        // A dash covers both an unread account and one without this symbol; `conta_nao_lida` and
        // `diferenca_da_conta` are what tell the cases apart.
        l.na_conta = na_conta ? formatar_numero(na_conta->quantidade, 2) : "—";
        b.linhas.push_back(std::move(l));
    }

    // One entry per order, keyed by its client id, so each can be checked separately. A null
    // `em_conferencia` means that no order is being checked.
    for (const auto& o : simulador_btc::ordens_em_duvida(a)) {
        b.duvidas.push_back({o.id_cliente,
                             fmt::format("{} {}: ordem {} de estado desconhecido", o.comprada ? "compra" : "venda",
                                         o.simbolo, o.id_cliente),
                             em_conferencia && em_conferencia->contains(o.id_cliente)});
    }

    b.caixa = formatar_numero(simulador_btc::soma_preenchidas(envio), 2);
    b.papel = formatar_numero(a.caixa, 2);
    // Fees of the sending run plus, if there was one, those of the zeroing run.
    b.taxas = formatar_numero(taxas_do_envio(envio) + (a.zeragem ? taxas_do_envio(*a.zeragem) : 0.0), 2);
    if (envio.falha) b.falhas.push_back(*envio.falha);
    if (a.zeragem && a.zeragem->falha) b.falhas.push_back(*a.zeragem->falha);

    // No reading of this run's account is not an account without positions: nothing is compared.
    b.conta_nao_lida = !lida && (b.de_pe || !duvidas.empty());
    // An account read without any position still disagrees with every leg the app holds open:
    // legs closed by hand or assigned must not read "de pé" unchallenged.
    if (lida) {
        std::string itens;
        for (const auto& [simbolo, esperada] : aberta) {
            const data::PosicaoOpcao* p = posicao_na_conta(conta, simbolo);
            // A symbol missing from the account counts as zero. If the app expects 0.02 and the
            // account has none, the difference is 0.02 and the leg is reported.
            const double na_conta = p ? p->quantidade : 0.0;
            // Differences up to 1e-6 count as equal, so rounding in the sums isn't reported as a
            // mismatch.
            if (!(std::abs(na_conta - esperada) > 1e-6)) continue;
            if (!itens.empty()) itens += "; ";
            itens += fmt::format("{}: a conta tem {}, o app esperava {}", simbolo, formatar_numero(na_conta, 2),
                                 formatar_numero(esperada, 2));
        }
        for (const auto& simbolo : duvidas) {
            const data::PosicaoOpcao* p = posicao_na_conta(conta, simbolo);
            // An order in doubt matters here only if the account does hold its symbol. Symbols
            // already in `aberta` are skipped because the loop above has compared them, and they
            // would otherwise be listed twice.
            if (!p || std::ranges::any_of(aberta, [&](const auto& par) { return par.first == simbolo; })) continue;
            if (!itens.empty()) itens += "; ";
            itens += fmt::format("{}: a conta tem {}, de uma ordem de estado desconhecido", simbolo,
                                 formatar_numero(p->quantidade, 2));
        }
        // Left empty when everything agrees, so the drawing shows no warning.
        if (!itens.empty()) b.diferenca_da_conta = "Posição diferente da conta — " + itens;
    }
    return b;
}

namespace {

void desenhar_bloco(const BlocoEnviado& b, const simulador_btc::Acompanhada& a, AcoesPosicoes& acoes) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    const ui::Cor positiva = p[1];
    const ui::Cor negativa = p[24];
    const ui::Cor alerta = p[26];
    const std::string chave = texto_data_hora_chave(a.registrada);
    // Every block has a button with the same "Zerar" label. Pushing the structure's key gives each
    // its own ImGui id, so a click reaches the right structure. It needs the matching `PopID` at
    // the end.
    ImGui::PushID(chave.c_str());
    Grupo grupo;
    {
        Fila f("enviada " + chave);
        f.texto(b.nome, Estilo::Forte);
        f.texto(b.vencimento, Estilo::Normal, positiva);
        f.texto(b.estado, Estilo::PequenoFraco);
        f.espaco(12.0f);
        // Three cases: an open position shows its estimate, or a dash when that can't be computed;
        // a closed one shows its realised result; and one without either says so in words.
        if (b.de_pe) {
            f.texto("desmontando agora", Estilo::PequenoFraco);
            if (b.resultado) {
                f.texto(formatar_numero(*b.resultado, 2), Estilo::Forte, *b.resultado >= 0.0 ? positiva : negativa);
            } else {
                f.texto("—", Estilo::Fraco);
            }
            f.texto(b.prazo, Estilo::PequenoFraco);
        } else if (b.resultado) {
            f.texto("resultado real", Estilo::PequenoFraco);
            f.texto(formatar_numero(*b.resultado, 2), Estilo::Forte, *b.resultado >= 0.0 ? positiva : negativa);
        } else {
            f.texto("sem resultado fechado", Estilo::PequenoFraco);
        }
        // From the right end: "Zerar" while a position is open, then the time of the sending run.
        float largura = medida(b.hora_do_envio, Estilo::PequenoFraco).x;
        // The reserved width must cover everything drawn after `a_direita`. The button is
        // therefore counted under the same `de_pe` test that draws it; if the two differed, the
        // row would no longer end at the right edge.
        if (b.de_pe) largura += ImGui::GetStyle().ItemSpacing.x + largura_do_botao("Zerar");
        f.a_direita(largura);
        f.texto(b.hora_do_envio, Estilo::PequenoFraco);
        if (b.de_pe) {
            f.antes_do_botao();
            // Doubts are tested before the running send, so a block that lists a doubtful order
            // names that as the reason even while a send is in progress.
            const char* dica = b.zerar_habilitado ? "Fechar na Binance o que esta estrutura ainda tem aberto"
                               : !b.duvidas.empty()
                                   ? "Confira antes, na Binance, a ordem de estado desconhecido desta estrutura"
                                   : "Espere o envio em andamento terminar";
            if (botao("Zerar", b.zerar_habilitado, dica)) {
                // Only asks for the dialog. It opens once the caller passes this key back as
                // `zerar_pendente`.
                acoes.pedir_zerar = a.registrada;
            }
        }
    }
    if (Grade g("pernas_enviadas", chave, 6); g) {
        g.cabecalho({"", "Código", "Contratos", "Entrada", "Agora", "Na conta"});
        for (const auto& l : b.linhas) {
            g.linha();
            // An order in doubt is worded as a question and takes the alert colour, so it can't be
            // taken for a fill.
            if (l.desconhecida) {
                g.celula(l.comprou ? "comprou?" : "vendeu?", Estilo::Forte, alerta);
            } else {
                g.celula(l.comprou ? "comprou" : "vendeu", Estilo::Forte, l.comprou ? positiva : negativa);
            }
            g.celula(l.simbolo);
            g.celula(l.contratos);
            g.celula(l.entrada);
            g.celula(l.agora);
            g.celula(l.na_conta);
        }
    }
    // Each order of unknown outcome can be looked up again at the exchange, only read, never sent.
    for (const auto& d : b.duvidas) {
        // Several doubtful orders in one block share the same button label, so the order's id is
        // pushed on top of the structure's.
        ImGui::PushID(d.id_cliente.c_str());
        {
            Fila f("dúvida " + d.id_cliente);
            f.texto(d.texto, Estilo::Pequeno, alerta);
            f.antes_do_botao();
            // Disabled while this order's check is running, so a second click can't ask for the
            // same one again.
            if (botao("Conferir na Binance", !d.em_conferencia,
                      d.em_conferencia ? "Consultando a Binance..."
                                       : "Pergunta à Binance, pelo id da ordem, se ela casou; não envia ordem nenhuma")) {
                acoes.conferir = PedidoDeConferencia{a.registrada, d.id_cliente};
            }
            if (d.em_conferencia) f.texto("consultando a Binance...", Estilo::PequenoFraco);
        }
        ImGui::PopID();
    }
    {
        Fila f("caixa " + chave);
        f.texto("caixa", Estilo::PequenoFraco);
        f.texto(b.caixa, Estilo::Normal);
        f.texto("vs. papel", Estilo::PequenoFraco);
        f.texto(b.papel, Estilo::Normal);
        f.texto("taxas", Estilo::PequenoFraco);
        f.texto(b.taxas, Estilo::Normal);
    }
    for (const auto& falha : b.falhas) texto_quebrado(falha, Estilo::Pequeno, negativa);
    // This and the unread-account line below never appear together: the first needs a usable
    // reading and the second needs its absence.
    if (b.diferenca_da_conta) texto_quebrado(*b.diferenca_da_conta, Estilo::PequenoForte, alerta);
    if (b.conta_nao_lida) texto_quebrado("conta ainda não lida", Estilo::PequenoFraco);
    ImGui::PopID();
}

}  // namespace

void estruturas_enviadas_na_conta(const EnviadasNaConta& e, AcoesPosicoes& acoes) {
    // Taken once for the whole list: a send in progress disables zeroing on every structure, not
    // only on the one being sent.
    const bool enviando = simulador_btc::enviando(e.andamento);
    for (const simulador_btc::Acompanhada* a : e.estruturas) {
        // Null entries and structures followed only on paper are skipped, which also makes the
        // `execucao` access below valid.
        if (!a || !a->execucao) continue;
        // Compares the environment the orders were sent in with the current one; on a mismatch the
        // block ignores the account's positions.
        const bool mesmo_ambiente = a->execucao->ambiente == e.ambiente;
        desenhar_bloco(bloco_enviado(*a, e.linhas, e.posicoes, mesmo_ambiente, e.agora, enviando, e.em_conferencia),
                       *a, acoes);
        ImGui::Spacing();
        // The dialog is drawn only while its structure is still in the list. The closing legs are
        // rebuilt from `e.linhas` on each call, so the quantities and prices on display follow the
        // chain passed in.
        if (e.zerar_pendente && *e.zerar_pendente == a->registrada) {
            modal_zerar_estrutura(e.ambiente_modal, e.ambiente, *a, simulador_btc::pernas_para_zerar(*a, e.linhas),
                                  e.linhas, {acoes.fechar, acoes.zerar_confirmado});
        }
    }
}

}  // namespace qor::app::telas::estruturas
