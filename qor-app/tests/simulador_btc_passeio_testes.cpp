// A seeded random walk of a loopback exchange under structures sent and zeroed from the window:
// fills now, later or in parts, 5xx with and without a JSON body, time-outs, 429 and 418 with
// Retry-After, refusals, lost cancels, hand trades, environment switches and restarts, with the
// invariants checked after every step:
//   - no order reaches an environment other than the one its run was decided in;
//   - no leg is undone while another leg of its run has not ended;
//   - after the walk, once the exchange has settled what it held, the structures' records agree
//     with each environment's account.
// A failing walk prints its seed and the steps that led to it. CI walks a fixed set of seeds;
// QOR_PASSEIO_SEMENTES (a count of new random seeds, or a comma list of seeds) and
// QOR_PASSEIO_PASSOS (steps per seed) ask for a longer walk.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ajustes/pastas.hpp"
#include "ambiente_qor.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/estruturas.hpp"
#include "corretora_falsa.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "janela_sem_tela.hpp"
#include "sementes_do_passeio.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/conferencia.hpp"
#include "worker/contas_binance.hpp"
#include "worker_falso.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;
using simulador_btc::Acompanhada;
using simulador_btc::Envio;

constexpr simulador_btc::Data kVencimento{year{2026}, month{12}, day{25}};
const std::vector<std::string> kSimbolos = {"BTC-261225-80000-C",  "BTC-261225-90000-C", "BTC-261225-100000-C",
                                            "BTC-261225-110000-C", "BTC-261225-70000-P", "BTC-261225-60000-P"};
constexpr const char* kPaginaHtml = "<html><body><h1>502 Bad Gateway</h1></body></html>";
// Seeds CI walks, and their steps.
constexpr std::uint64_t kSementesDaCi[] = {1, 2, 3};
constexpr std::size_t kPassosDaCi = 1500;

std::vector<data::SerieCripto> cadeia() {
    std::vector<data::SerieCripto> v;
    for (std::size_t i = 0; i < kSimbolos.size(); ++i) {
        data::SerieCripto l;
        l.simbolo = kSimbolos[i];
        l.bid = 100.0 + 50.0 * double(i);
        l.ask = l.bid + 10.0;
        l.vencimento = kVencimento;
        l.put = kSimbolos[i].ends_with("P");
        v.push_back(l);
    }
    return v;
}

const char* nome(Ambiente a) { return a == Ambiente::Real ? "real" : "demo"; }

// The orders (POST and DELETE of options orders) each environment's exchange received.
std::size_t ordens_recebidas(const teste::CorretoraFalsa& c) {
    return c.contar("POST", "/eapi/v1/order") + c.contar("DELETE", "/eapi/v1/order");
}

// One walk of one seed. Everything it does is written to `passos`; the first broken invariant to `falha`.
class Passeio {
public:
    Passeio(std::uint64_t semente, const std::filesystem::path& arquivo) : aleatorio_(semente) {
        std::filesystem::remove(arquivo);
        for (auto* c : {&demo_, &real_}) {
            c->info_opcoes(teste::info_opcoes_de(kSimbolos));
            c->posicoes_pela_conta();
        }
        servico_ = demo_.servico(milliseconds{250});
        servico_.real = real_.endereco();
        // Looked up within a shorter time than the app's, so a walk of thousands of steps stays short.
        servico_.prazo_da_consulta = seconds{20};
        // Every reading a millisecond apart, so each order gets its own client id; the waits the
        // clients ask for move it too (they are recorded, never slept).
        auto tique = std::make_shared<std::int64_t>(0);
        servico_.agora = [relogio = servico_.agora, tique] { return relogio() + milliseconds{(*tique)++}; };
        abrir_app(simulador_btc::Carteira{});
    }

    // The walk; false when an invariant broke (then `falha` says which). At its end the exchange
    // settles what it holds and the records must then agree with the accounts.
    bool andar(std::size_t quantos) {
        for (std::size_t i = 0; i < quantos && !falha; ++i) passo();
        if (!falha) assentar();
        return !falha;
    }

    std::vector<std::string> passos;
    std::optional<std::string> falha;

private:
    struct Pendente {
        std::function<void()> corpo;
        Ambiente decidido;
    };

    teste::CorretoraFalsa& corretora(Ambiente a) { return a == Ambiente::Real ? real_ : demo_; }

    void abrir_app(simulador_btc::Carteira carteira) {
        AmbienteDoAplicativo a;
        teste::ligar_worker_falso(a, pedidos_, retornos_);
        a.credenciais = std::make_shared<teste::CofreDeTeste>();
        a.relogio = [] { return sys_days{2026y / December / 14} + hours{12}; };
        a.envios.servico = servico_;
        a.envios.lancar = [this](const std::string&, std::function<void()> corpo) {
            pendentes_.push_back({std::move(corpo), app_->ajustes.binance_ambiente});
            return true;
        };
        app_ = Aplicativo::novo(std::move(a));
        app_->ajustes.binance_ambiente = ambiente_;
        app_->ajustes.binance_chave = teste::kChaveFalsa;
        app_->ajustes.binance_segredo = teste::kSegredoFalso;
        app_->ajustes.contratos_por_perna = 0.1;
        app_->mercado = Mercado::Binance;
        app_->aba = Aba::Ajustes;
        RetratoDeOpcoes r;
        r.series = cadeia();
        r.vivo = true;
        app_->cripto.retrato = r;
        app_->estruturas_btc.carteira = std::move(carteira);
    }

    template <typename... A>
    void anotar(fmt::format_string<A...> f, A&&... a) {
        passos.push_back(fmt::format("{}: {}", passos.size() + 1, fmt::format(f, std::forward<A>(a)...)));
    }

    std::size_t ate(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(aleatorio_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(aleatorio_); }

    void passo() {
        const std::size_t evento = ate(100);
        if (evento < 14) return enviar();
        if (evento < 24) return zerar();
        if (evento < 44) return rodar_um();
        if (evento < 49) return trocar_ambiente();
        if (evento < 52) return reiniciar();
        if (evento < 60) return conferir();
        if (evento < 63) return negociar_a_mao();
        if (evento < 68) return casar_uma_aceita();
        return roteirizar();
    }

    void enviar() {
        data::EstruturaSugerida s;
        s.estrutura = fmt::format("Passeio {}", ++estruturas_);
        // An expiry of its own, so that no earlier structure with the same legs stands for it.
        s.vencimento = sys_days{kVencimento} + days{std::int64_t(estruturas_)};
        std::vector<std::string> livres = kSimbolos;
        std::shuffle(livres.begin(), livres.end(), aleatorio_);
        const std::size_t n = 2 + ate(2);
        for (std::size_t i = 0; i < n; ++i) {
            data::PernaSugerida p;
            p.simbolo = livres[i];
            p.vencimento = s.vencimento;
            p.put = p.simbolo.ends_with("P");
            p.vendida = chance(0.5);
            p.quantidade = double(1 + ate(2));
            s.pernas.push_back(p);
        }
        simulador_btc::seguir_sugestoes(app_->estruturas_btc.carteira, {s}, 95000.0,
                                        simulador_btc::DataHora{seconds{1'790'000'000 + 60 * std::int64_t(estruturas_)}},
                                        app_->cripto.retrato->series);
        // The app saves the structures it follows at once.
        app_->gravar_simulador_btc_com_aviso();
        app_->estruturas_btc.sugeridas = {s};
        app_->aviso.reset();
        app_->enviar_sugerida(0, s);
        anotar("enviar {} ({} pernas) no {}{}", s.estrutura, n, nome(app_->ajustes.binance_ambiente),
               app_->aviso ? " — " + *app_->aviso : std::string{});
    }

    const Acompanhada* sorteada(const std::function<bool(const Acompanhada&)>& serve) {
        std::vector<const Acompanhada*> v;
        for (const auto& a : app_->estruturas_btc.carteira.estruturas) {
            if (serve(a)) v.push_back(&a);
        }
        return v.empty() ? nullptr : v[ate(v.size())];
    }

    void zerar() {
        const Acompanhada* a = sorteada([](const Acompanhada& a) { return a.execucao.has_value(); });
        if (!a) return;
        app_->aviso.reset();
        const std::string nome_dela = a->nome;
        app_->zerar_acompanhada(a->registrada);
        anotar("zerar {} no {}{}", nome_dela, nome(app_->ajustes.binance_ambiente),
               app_->aviso ? " — " + *app_->aviso : std::string{});
    }

    // Runs the oldest job started, as its thread would, and lets a frame attach its run.
    void rodar_um() {
        if (pendentes_.empty()) return;
        Pendente p = std::move(pendentes_.front());
        pendentes_.erase(pendentes_.begin());
        const Ambiente outro = p.decidido == Ambiente::Real ? Ambiente::Demo : Ambiente::Real;
        const std::size_t antes_no_outro = ordens_recebidas(corretora(outro));
        p.corpo();
        const auto estado = app_->envios.andamento->retrato();
        const auto* concluido = std::get_if<simulador_btc::andamento::Concluido>(&estado);
        anotar("rodar o trabalho decidido no {}: {}", nome(p.decidido),
               concluido ? concluido->envio.falha.value_or("todas as pernas casaram")
               : std::holds_alternative<simulador_btc::andamento::Falhou>(estado)
                   ? std::get<simulador_btc::andamento::Falhou>(estado).texto
                   : std::string{"?"});
        if (ordens_recebidas(corretora(outro)) != antes_no_outro) {
            falha = fmt::format("uma ordem de um envio decidido no {} chegou ao {}", nome(p.decidido), nome(outro));
            return;
        }
        if (concluido) conferir_desmontagem(concluido->envio, p.decidido);
        quadro();
    }

    // No leg of the run is undone while another of its legs has not ended, at the exchange as in the record.
    void conferir_desmontagem(const Envio& e, Ambiente onde) {
        if (e.ambiente != onde) {
            falha = fmt::format("o envio decidido no {} diz ter ido ao {}", nome(onde), nome(e.ambiente));
            return;
        }
        if (e.desmontadas.empty()) return;
        for (const auto& p : e.pernas) {
            if (simulador_btc::de_estado_desconhecido(p)) {
                falha = fmt::format("pernas desfeitas com {} ({}) ainda sem desfecho", p.simbolo, p.situacao);
                return;
            }
        }
        for (const auto& d : e.desmontadas) {
            for (const auto& viva : corretora(onde).opcoes_vivas_na_chegada(d.id_cliente)) {
                for (const auto& p : e.pernas) {
                    if (p.id_cliente == viva) {
                        falha = fmt::format("{} foi desfeita com a ordem {} da mesma corrida ainda viva na Binance",
                                            d.simbolo, viva);
                        return;
                    }
                }
            }
        }
    }

    void quadro() {
        gui_.quadro_livre([&] { app_->atualizar(janela_); });
        while (pedidos_.tentar_receber()) {
        }
    }

    void trocar_ambiente() {
        ambiente_ = ambiente_ == Ambiente::Demo ? Ambiente::Real : Ambiente::Demo;
        app_->ajustes.binance_ambiente = ambiente_;
        anotar("ambiente agora {}", nome(ambiente_));
    }

    // Closing the window waits for a job; once none runs, the record on disk is the one in memory,
    // and a new window starts from it.
    void reiniciar() {
        if (!pendentes_.empty()) return;
        const auto pasta = pasta_de_estado();
        auto lida = simulador_btc::carregar(false, pasta);
        if (!(lida.registro == app_->estruturas_btc.carteira)) {
            falha = "o arquivo das estruturas não é o que estava na memória ao reiniciar";
            return;
        }
        abrir_app(std::move(lida.registro));
        anotar("reiniciar ({} estruturas)", app_->estruturas_btc.carteira.estruturas.size());
    }

    std::vector<std::pair<simulador_btc::DataHora, simulador_btc::OrdemEmDuvida>> duvidas() const {
        std::vector<std::pair<simulador_btc::DataHora, simulador_btc::OrdemEmDuvida>> v;
        for (const auto& a : app_->estruturas_btc.carteira.estruturas) {
            for (auto& o : simulador_btc::ordens_em_duvida(a)) v.emplace_back(a.registrada, o);
        }
        return v;
    }

    void conferir() {
        const auto v = duvidas();
        if (v.empty()) return;
        const auto& [registrada, o] = v[ate(v.size())];
        conferir(registrada, o);
    }

    // "Conferir" of an order in doubt, through the worker's handler to the account of its run.
    void conferir(simulador_btc::DataHora registrada, const simulador_btc::OrdemEmDuvida& o) {
        app_->aviso.reset();
        app_->conferir_ordem_em_duvida(registrada, o.id_cliente);
        while (auto p = pedidos_.tentar_receber()) {
            const auto* c = std::get_if<ConferirOrdemDeOpcao>(&*p);
            if (!c) continue;
            teste::Coletor coletor;
            atender_conferencia_de_ordem(*c, coletor.saida, servico_);
            for (auto& r : coletor.drenar()) (void)retornos_.enviar(std::move(r));
        }
        app_->tratar_eventos_do_worker();
        anotar("conferir {} ({}, {}){}", o.id_cliente, o.simbolo, nome(o.ambiente),
               app_->aviso ? " — " + *app_->aviso : std::string{});
    }

    void negociar_a_mao() {
        const std::string& s = kSimbolos[ate(kSimbolos.size())];
        const double q = chance(0.5) ? 0.1 : -0.1;
        corretora(ambiente_).mover_opcoes_a_mao(s, q);
        a_mao_[ambiente_][s] += q;
        anotar("negócio à mão no {}: {} {}", nome(ambiente_), s, q);
    }

    void casar_uma_aceita() {
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            for (const auto& o : corretora(a).ordens()) {
                if (o.aberta && o.caminho == "/eapi/v1/order" && corretora(a).casar_aceita(o.id_cliente)) {
                    anotar("a ordem {} aceita no {} casou", o.id_cliente, nome(a));
                    return;
                }
            }
        }
    }

    // What the exchange of the current environment, or of the other, does to the next requests.
    void roteirizar() {
        const Ambiente onde = chance(0.8) ? ambiente_ : (ambiente_ == Ambiente::Demo ? Ambiente::Real : Ambiente::Demo);
        teste::CorretoraFalsa& c = corretora(onde);
        std::string o_que;
        switch (ate(13)) {
            case 0:
                c.preencher_em_parte(0.0);
                o_que = "a próxima ordem não casa";
                break;
            case 1:
                c.preencher_em_parte(0.5);
                o_que = "a próxima ordem casa pela metade";
                break;
            case 2: {
                const std::optional<int> quando = chance(0.3) ? std::nullopt : std::optional<int>(int(ate(4)));
                const std::size_t depois = ate(3);
                c.deixar_aceita(quando, depois);
                o_que = fmt::format("a ordem daqui a {} fica aceita e casa {}", depois,
                                    quando ? fmt::format("na consulta {}", *quando) : std::string{"nunca"});
                break;
            }
            case 3:
                c.falhar_no_servidor("POST", "/eapi/v1/order", 503, -1001,
                                     "Internal error; unable to process your request. Please try again.", true);
                o_que = "503 com JSON numa ordem executada";
                break;
            case 4:
                c.falhar_no_servidor("POST", "/eapi/v1/order", 500, -1000, "An unknown error occurred.", false);
                o_que = "500 com JSON numa ordem que não chegou";
                break;
            case 5:
                c.responder_proximo("POST", "/eapi/v1/order", {502, {}, kPaginaHtml, {}});
                o_que = "502 com página HTML";
                break;
            case 6:
                // A time-out costs real time: rare.
                if (chance(0.3)) {
                    c.aceitar_sem_responder("POST", "/eapi/v1/order", milliseconds{400});
                    o_que = "a próxima ordem fica sem resposta";
                } else {
                    c.recusar_proximo("POST", "/eapi/v1/order", -2010,
                                      "Account has insufficient balance for requested action.");
                    o_que = "a próxima ordem recusada (-2010)";
                }
                break;
            case 7: {
                const bool ban = chance(0.3);
                const int depois = 1 + int(ate(3));
                c.limitar(chance(0.5) ? "POST" : "GET", "/eapi/v1/order", ban ? 418 : 429, depois, 1 + ate(3));
                o_que = fmt::format("{} com Retry-After {}", ban ? 418 : 429, depois);
                break;
            }
            case 8:
                c.falhar_no_servidor("DELETE", "/eapi/v1/order", 503, -1001,
                                     "Internal error; unable to process your request. Please try again.", false);
                o_que = "o próximo cancelamento se perde (503)";
                break;
            case 9:
                c.ainda_fora_do_livro();
                o_que = "a primeira consulta da próxima ordem ainda não a acha (-2013)";
                break;
            case 10:
                c.falhar_no_servidor("GET", "/eapi/v1/order", 503, -1001,
                                     "Internal error; unable to process your request. Please try again.", false,
                                     1 + ate(4));
                o_que = "consultas com 503";
                break;
            case 11:
                c.falhar_no_servidor("POST", "/eapi/v1/order", 504, -1006,
                                     "An unexpected response was received from the message bus. Execution status "
                                     "unknown.",
                                     true);
                o_que = "504 com -1006 numa ordem executada";
                break;
            default:
                c.responder_sem_situacao();
                o_que = "a próxima ordem responde sem situação";
                break;
        }
        anotar("{}: {}", nome(onde), o_que);
    }

    // The end of the walk: every job run, the exchange settles what it still holds live, nothing
    // else is scripted, every order in doubt is looked up, and the records must match the accounts.
    void assentar() {
        while (!pendentes_.empty() && !falha) rodar_um();
        if (falha) return;
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            corretora(a).esquecer_roteiros();
            for (const auto& o : corretora(a).ordens()) {
                if (o.aberta && o.caminho == "/eapi/v1/order") corretora(a).casar_aceita(o.id_cliente);
            }
        }
        anotar("fim: a Binance assentou as ordens vivas");
        // Each doubt is looked up in its own environment, the settings switched to it as the user would.
        for (int volta = 0; volta < 1000; ++volta) {
            const auto v = duvidas();
            if (v.empty()) break;
            ambiente_ = v.front().second.ambiente;
            app_->ajustes.binance_ambiente = ambiente_;
            conferir(v.front().first, v.front().second);
        }
        std::map<Ambiente, std::map<std::string, double>> registro;
        for (const auto& e : app_->estruturas_btc.carteira.estruturas) {
            if (!simulador_btc::ordens_em_duvida(e).empty()) {
                falha = fmt::format("{} ainda tem ordem em dúvida depois de a Binance assentar tudo", e.nome);
                return;
            }
            for (const auto* envio : {e.execucao ? &*e.execucao : nullptr, e.zeragem ? &*e.zeragem : nullptr}) {
                if (!envio) continue;
                for (const auto* lista : {&envio->pernas, &envio->desmontadas}) {
                    for (const auto& p : *lista) {
                        if (simulador_btc::executada(p)) registro[envio->ambiente][p.simbolo] += p.comprada ? p.quantidade : -p.quantidade;
                    }
                }
            }
        }
        for (Ambiente a : {Ambiente::Demo, Ambiente::Real}) {
            auto esperado = registro[a];
            for (const auto& [s, q] : a_mao_[a]) esperado[s] += q;
            auto conta = corretora(a).opcoes_na_conta();
            for (const auto& s : kSimbolos) {
                if (std::abs(esperado[s] - conta[s]) > 1e-6) {
                    falha = fmt::format("no {}, {}: o registro das estruturas (com os negócios à mão) soma {}, a conta tem {}",
                                        nome(a), s, esperado[s], conta[s]) +
                            ordens_do_simbolo(a, s);
                    return;
                }
            }
        }
    }

    // The exchange's orders of one symbol and what the records say of each, for a failure's text.
    std::string ordens_do_simbolo(Ambiente a, const std::string& simbolo) const {
        std::map<std::string, std::string> registradas;
        for (const auto& e : app_->estruturas_btc.carteira.estruturas) {
            for (const auto* envio : {e.execucao ? &*e.execucao : nullptr, e.zeragem ? &*e.zeragem : nullptr}) {
                if (!envio || envio->ambiente != a) continue;
                for (const auto* lista : {&envio->pernas, &envio->desmontadas}) {
                    for (const auto& p : *lista) {
                        if (p.simbolo != simbolo) continue;
                        registradas[p.id_cliente] += fmt::format(" [{} {}: {} {}{}]", e.nome,
                                                                 envio->proposito == simulador_btc::Proposito::Zerar
                                                                     ? "zeragem"
                                                                     : "execução",
                                                                 p.situacao, p.comprada ? "+" : "-", p.quantidade);
                    }
                }
            }
        }
        std::string texto = "\nordens desse símbolo na Binance, e no registro:";
        for (const auto& o : (a == Ambiente::Real ? real_ : demo_).ordens()) {
            if (o.simbolo != simbolo) continue;
            const auto r = registradas.find(o.id_cliente);
            texto += fmt::format("\n  {} {} {} executada {} {}:{}", o.id_cliente, o.lado, o.quantidade, o.executada,
                                 o.situacao, r == registradas.end() ? std::string{" fora do registro"} : r->second);
            if (r != registradas.end()) registradas.erase(r);
        }
        for (const auto& [id, r] : registradas) texto += fmt::format("\n  {} só no registro:{}", id, r);
        return texto;
    }

    std::mt19937_64 aleatorio_;
    teste::CorretoraFalsa demo_;
    teste::CorretoraFalsa real_;
    data::ServicoAssinado servico_;
    Ambiente ambiente_ = Ambiente::Demo;
    teste::ImguiSemJanela gui_{{1280.0f, 800.0f}};
    teste::JanelaSemTela janela_{gui_};
    Canal<Pedido>::Receptor pedidos_;
    Canal<Retorno>::Remetente retornos_;
    std::unique_ptr<Aplicativo> app_;
    std::vector<Pendente> pendentes_;
    std::map<Ambiente, std::map<std::string, double>> a_mao_;
    std::size_t estruturas_ = 0;
};

// The seeds and steps of this run: CI's, or those the environment asks for.
std::pair<std::vector<std::uint64_t>, std::size_t> sementes_e_passos() {
    std::vector<std::uint64_t> sementes(std::begin(kSementesDaCi), std::end(kSementesDaCi));
    if (auto pedidas = teste::sementes_pedidas()) sementes = std::move(*pedidas);
    return {sementes, teste::passos_pedidos().value_or(kPassosDaCi)};
}

class PasseioDasEstruturas : public teste::AmbienteQor {
protected:
    void andar_as_sementes() {
        const auto [sementes, passos] = sementes_e_passos();
        const auto arquivo = simulador_btc::caminho_da_carteira(false, pasta_de_estado());
        for (const std::uint64_t semente : sementes) {
            Passeio p(semente, arquivo);
            const bool ok = p.andar(passos);
            std::string relato;
            if (!ok) {
                const std::size_t de = p.passos.size() > 300 ? p.passos.size() - 300 : 0;
                for (std::size_t i = de; i < p.passos.size(); ++i) relato += p.passos[i] + "\n";
            }
            EXPECT_TRUE(ok) << "semente " << semente << ", " << passos << " passos: " << p.falha.value_or("") << "\n"
                            << (p.passos.size() > 300 ? "(os últimos 300 passos)\n" : "") << relato;
            std::printf("passeio: semente %llu, %zu passos, %zu eventos\n", static_cast<unsigned long long>(semente),
                        passos, p.passos.size());
        }
    }
};

// After the walk the exchange settles every order it still holds live and every order in doubt is
// looked up; the structures' records must then add up to each account.
TEST_F(PasseioDasEstruturas, InvariantesAposCadaPasso) { andar_as_sementes(); }

}  // namespace
}  // namespace qor::app
