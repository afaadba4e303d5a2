// The application object: everything the window shows and the user's actions change, owned by the UI
// thread. Other threads reach it only through the worker's reply queue and the shared subscriptions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ajustes/ajustes.hpp"
#include "ajustes/tela_de_ajustes.hpp"
#include "aplicativo/avisos.hpp"
#include "aplicativo/candidatos.hpp"
#include "aplicativo/carteira_btc.hpp"
#include "aplicativo/contas.hpp"
#include "aplicativo/cripto.hpp"
#include "aplicativo/estruturas.hpp"
#include "aplicativo/mercado.hpp"
#include "aplicativo/pontas.hpp"
#include "pontas/acoes.hpp"
#include "futuros/registros.hpp"
#include "aplicativo/sugestoes.hpp"
#include "plataforma/credenciais.hpp"
#include "plataforma/dialogos.hpp"
#include "renko/estado.hpp"
#include "telas/renko/regras_do_renko.hpp"
#include "telas/tela_grafico.hpp"
#include "telas/tela_ranking.hpp"
#include "ui/repintura.hpp"
#include "ui/tema.hpp"
#include "worker/pulsos.hpp"
#include "aplicativo/estado_da_ia.hpp"
#include "analise/trabalhos_ia.hpp"
#include "worker/worker.hpp"

namespace qor::app {

// What one frame needs of the window; the real window and the headless tests each give their own.
class JanelaDoQuadro {
public:
    virtual ~JanelaDoQuadro() = default;
    virtual void mudar_titulo(std::string_view titulo) = 0;
    virtual void mudar_escala(float escala) = 0;
    virtual ui::EstadoDaUi& estado_da_ui() = 0;
    // Where delayed repaints are asked for; none in tests that draw frames by hand.
    virtual ui::PedidosDeRepintura* repintura() = 0;
};

// Everything the application reaches outside itself, with the real program's as defaults.
struct AmbienteDoAplicativo {
    // Starts the worker and gives the window's two ends (the real worker threads by default).
    std::function<ExtremosDoWorker(std::shared_ptr<const ContextoJanela>)> iniciar_worker;
    // Starts the two pulses with their subscriptions (the real pulse threads by default).
    std::function<void(const Canal<Pedido>::Remetente&, std::shared_ptr<AssinaturaCandles>, std::shared_ptr<EstadoFluxo>)>
        iniciar_pulsos;
    // The computer's clock (local time is taken from it).
    std::function<std::chrono::system_clock::time_point()> relogio;
    std::shared_ptr<plataforma::DialogosDeArquivo> dialogos;
    // Asked for repaints by the worker threads.
    std::shared_ptr<ui::PedidosDeRepintura> repintura;
    // Where the Binance secret is kept: the desktop's secret service when it answers, else
    // the 0600 file of the data folder. Chosen once at start, so no save asks the desktop again.
    std::shared_ptr<plataforma::Credenciais> credenciais;
    // The AI services' waits and thread starter (tests inject theirs); the addresses come from the settings,
    // unless `ia_em` points both services at one base (the runs that must not leave the machine).
    ServicosIa ia;
    std::optional<std::string> ia_em;
    // Loads and saves of config.toml (the real file of the data folder by default).
    std::function<AjustesCarregados()> carregar_ajustes;
    std::function<std::expected<void, std::string>(const Ajustes&)> gravar_ajustes;
    // Where the renko builds and the live tape reach the exchange (its real hosts by default).
    renko::AmbienteDoRenko renko;
    // Where the structure jobs place their orders (the exchange's real hosts by default).
    AmbienteDosEnvios envios;
};

// The texts and rate of the market source shown.
struct ResumoMostrado {
    std::string rotulo;
    std::string fonte;
    std::string selic;
    double taxa = 0.0;
};

// The B3 state set aside while a crypto market is shown.
struct B3Guardado {
    std::vector<std::string> ativos;
    std::string rotulo;
    std::string fonte;
    std::string ativo;
    std::string selic;
    double taxa = 0.0;
};

// A copy of the whole settings record that a B3 request carries to the worker.
Ajustes retrato_ajustes(const Ajustes& ajustes);

// The computer's local date at `t`.
std::chrono::year_month_day data_local(std::chrono::system_clock::time_point t);

// The last Monday-to-Friday date strictly before `hoje` (holidays are the worker's to skip).
std::chrono::year_month_day dia_anterior(std::chrono::year_month_day hoje);

class Aplicativo {
public:
    static std::unique_ptr<Aplicativo> novo(AmbienteDoAplicativo ambiente = {});

    // One frame: appearance, title, replies, side menu, notices, subscriptions, central panel.
    void atualizar(JanelaDoQuadro& janela);

    // ---- actions ----
    void enviar_pedido(Pedido pedido);
    void pedir_calculo_do_ativo();
    void recarregar_mercado();
    void pedir_candles_do_grafico(const std::string& ativo, std::uint32_t minutos);
    void pedir_cadeia_cripto();
    void aplicar_mercado(Mercado novo);
    void tratar_eventos_do_worker();
    // The options-account reading, at most every 30 s unless forced; only with a key and a
    // secret in `demo` or `real`.
    void pedir_conta_de_opcoes(bool forcar);

    // ---- AI analysis (aplicativo/analise.cpp) ----
    // Raises the confirmation that fits: closed market (unless of a past moment) or plain.
    void pedir_confirmacao_da_analise();
    // Starts the batch of the marked assets: new batch, status, the data request.
    void pedir_analise_da_ia();
    // Posts the follow-up of the followed analyses when anything is pending.
    void pedir_conferencia_das_analises();
    // The asset list of the analysis tab for the loaded session.
    void pedir_lista_de_ativos();
    // Starts the Bitcoin analysis with the market the crypto side assembled.
    void pedir_analise_cripto(data::DadosAnaliseBtc dados);
    // The Bitcoin result, once per publication of the slot.
    std::optional<EstadoAnaliseCripto> tomar_analise_cripto();
    EstadoDaIa ia;

    // ---- settings and the worker link ----
    Ajustes ajustes;
    Canal<Pedido>::Remetente pedidos;
    Canal<Retorno>::Receptor retornos;

    // ---- selection and texts ----
    Mercado mercado = Mercado::B3;
    Aba aba = Aba::Ranking;
    std::string ativo_escolhido;
    std::optional<std::string> status;
    // The request the busy line waits for: only that request's reply, result or failure, ends the line,
    // takes the notice or touches what the request left pending. Absent while the line names no
    // request in particular (then any reply the user may wait for ends it).
    std::optional<OrigemDoPedido> pedido_aguardado;
    std::optional<std::string> aviso;
    // What reading and saving the state files and config.toml had to say (a file kept aside and a list
    // started empty, a file from a later version, a save that failed and left a change only in memory):
    // the only word the user gets of it, so each stays on the notice panel until the user closes it (a
    // save's failure, until that file saves again), whatever request clears `aviso` meanwhile.
    std::vector<std::string> avisos_dos_arquivos;
    // The background readings' failures, each on the line of the tabs it belongs to.
    FalhasDeFundo falhas_de_fundo;
    std::string titulo_enviado = "QOR";

    // ---- loaded market data and results ----
    std::vector<std::string> ativos_do_pregao;
    std::chrono::year_month_day data_do_pregao{};
    ResumoMostrado resumo_fonte;
    std::optional<B3Guardado> b3_guardado;
    std::vector<LinhaRanking> linhas_ranking;
    std::optional<CalculoDoAtivo> calculo_do_ativo;
    // The ticker whose last map request failed, and why: Detalhe then shows that, never another
    // ticker's map under its name.
    std::optional<std::pair<std::string, std::string>> falha_do_mapa;
    // Why the market load the map waits for (the B3 session, a crypto chain) failed, until another is sent.
    std::optional<std::string> falha_da_carga;
    EscolhaVencimento escolha_vencimento;
    std::optional<Candles> candles_do_grafico;
    std::optional<std::pair<std::string, std::uint32_t>> ultimo_pedido_de_candles;
    std::uint32_t intervalo_do_grafico = 5;
    std::string resumo_conta_opcoes;
    ContasBinance contas;
    std::optional<std::chrono::steady_clock::time_point> ultima_consulta_conta;
    std::optional<std::chrono::steady_clock::time_point> ultima_cadeia;

    // ---- crypto markets ----
    EstadoCripto cripto;

    // ---- followed Bitcoin structures (aplicativo/carteira_btc.cpp) ----
    EstadoDoSimuladorBtc estruturas_btc;
    // Writes the list to its exchange's file; a failure goes to the notice slot, the list stays.
    void gravar_simulador_btc_com_aviso();
    // Keeps a state file's notice (none: nothing to say) until the user closes it; once.
    void avisar_arquivo(std::optional<std::string> texto);
    // A save of one file, whose notices begin with `prefixo`: its failure replaces that file's earlier
    // one, its success takes it away.
    void anotar_gravacao(std::string_view prefixo, const std::expected<void, std::string>& r);

    // ---- structures sent to Binance and zeroed (aplicativo/estruturas.cpp) ----
    // Send confirmed for suggestion `indice` of the latest Bitcoin analysis; nothing is sent
    // unless that suggestion is still exactly `confirmada`.
    void enviar_sugerida(std::size_t indice, const data::EstruturaSugerida& confirmada);
    // Zero confirmed for the followed structure registered at that moment.
    void zerar_acompanhada(simulador_btc::DataHora registrada);
    // The job panel closed; ignored while a job runs.
    void fechar_painel_do_envio();
    // Whether the job that runs now works on that structure (it must not be deleted meanwhile).
    bool envio_em_curso_para(simulador_btc::DataHora registrada) const;
    // "Conferir" of an order of unknown outcome: looked up again at Binance by the worker, only read,
    // in the environment its structure was sent in; refused with a notice otherwise.
    void conferir_ordem_em_duvida(simulador_btc::DataHora registrada, const std::string& id_cliente);
    // Asked when the user closes the window: true (with a notice) while a job runs, so the window stays.
    bool segurar_fechamento();
    EstadoDosEnvios envios;
    // ---- structures suggested by the Bitcoin analysis (aplicativo/sugestoes.cpp) ----
    EstadoDasSugestoes sugestoes;
    // The analysis input from the live chain, and the job started with it.
    void pedir_sugestao_de_estrutura();
    // The analysis outcome, once per publication of its slot.
    void tomar_sugestoes();
    // Forgets the outcome shown, in the window and in the slot.
    void descartar_sugestoes();
    // What the options tab is told about sending, this frame.
    telas::estruturas::ContextoDeEnvio contexto_de_envio() const;
    // The send dialog dismissed.
    void fechar_envio_das_sugestoes();
    // The send dialog confirmed for suggestion `indice`: sent only if it is still the structure shown.
    void confirmar_envio_da_sugestao(std::size_t indice);
    // The simulator tab's and the positions tab's view state (aplicativo/simulador_btc.cpp, posicoes.cpp).
    VistasDasEstruturas vistas_btc;
    // Deletes a followed structure never sent to Binance, and saves the list.
    void excluir_acompanhada(DataHora registrada);

    // ---- shared subscriptions ----
    std::shared_ptr<AssinaturaCandles> assinatura_candles;
    std::shared_ptr<EstadoFluxo> fluxo;

    // ---- daily candidate list and signal simulator ----
    EstadoDosCandidatos candidatos;
    void verificar_pregao_publicado(bool automatico);
    void pedir_lista_do_dia();
    void pedir_fechamentos_do_simulador();
    void gravar_simulador_com_aviso();

    // ---- perpetual tips setup (aplicativo/pontas.cpp) ----
    EstadoDasPontas estado_pontas;
    // Saves one instance; a failure becomes the notice, the record in memory unchanged.
    void gravar_pontas_com_aviso(bool real);
    // Applies what the tab asked of one instance, in the screen's field order, saves it and sends the
    // commands it produced. `preco` is the instance's last price, `agora` the UTC−3 clock.
    void aplicar_acoes_das_pontas(bool real, const pontas::AcoesDaTela& acoes, double preco, DataHora agora);

    // ---- the real tips setup at the exchange (aplicativo/pontas_real.cpp) ----
    // The one way a futures-account request leaves: one at a time, and only for the real
    // instance switched on, forced, with commands, or with something of its own at the
    // exchange; commands asked for while one is on its way follow its reply.
    void conferir_modo_real(std::vector<data::ComandoFuturos> comandos, bool forcar);
    // Posts one futures request to `destino`, or queues its commands behind the one on its way.
    void enviar_lote_de_futuros(std::vector<data::ComandoFuturos> comandos, bool pedido, Ambiente destino);
    // After a futures reply: the commands that waited for it go to their own environment,
    // joined by the step's `do_passo` when those were decided for the same one.
    void soltar_comandos_em_espera(std::vector<data::ComandoFuturos> do_passo, Ambiente do_passo_em);
    // The real instance holds an open trade or tips it counts as resting.
    bool modo_real_em_jogo() const;
    // After the real instance is loaded: tips it left resting are cancelled and the account
    // read, so a fill that came meanwhile is protected.
    void retomar_modo_real();
    // Before the program ends: waits for the request on its way, cancels the real instance's
    // resting tips and protects what that shows, within `prazo`.
    void encerrar_modo_real(std::chrono::milliseconds prazo);
    // ---- the gamma-map setup on the perpetual (aplicativo/futuros.cpp) ----
    futuros::Carteira setup_futuros;  // "futuros-qor.json", saved right after every change
    void gravar_futuros_com_aviso();

    // ---- screen states ----
    FiltrosRanking filtros_na_tela;
    telas::VistaDoRanking vista_ranking;
    telas::VistaDoGrafico vista_grafico;
    AbaAjustes aba_dos_ajustes = AbaAjustes::Calculo;
    renko::EstadoRenko estado_renko;
    telas::renko::VistasDoRenko vistas_do_renko;  // the chart's view of each brick height
    std::string resultado_exportacao;
    // The export's or import's file dialog, open beside the window while the frames go on.
    plataforma::DialogoSemBloqueio dialogo_de_arquivo;

private:
    Aplicativo() = default;
    // Hands a worker reply to the subsystem that asked for it: one `receber` per reply kind, each in
    // its subsystem's file, so a new kind adds an overload and touches no other subsystem.
    void aplicar(Retorno r);
    // The busy line for the request `pedido` about to be posted (aplicativo/avisos.cpp).
    void esperar(OrigemDoPedido pedido, std::string texto);
    // A reply of the request `de` arrived: the busy line goes when it waited for that request, or for
    // none in particular and `de` is one the user may wait for. True when the reply may end the line
    // and the notice (it answered the awaited request, or nothing was awaited).
    bool encerrar_espera(const OrigemDoPedido& de);
    void receber(Progresso r);                // aplicativo/avisos.cpp
    void receber(Erro r);                     // aplicativo/avisos.cpp
    void receber(PregaoCarregado r);          // aplicativo/pregao.cpp
    void receber(AtivoCalculado r);           // aplicativo/pregao.cpp
    void receber(RankingPronto r);            // aplicativo/pregao.cpp
    void receber(Candles r);                  // aplicativo/grafico.cpp
    void receber(CriptoCarregada r);          // aplicativo/cripto.cpp
    void receber(RetratoDeOpcoes r);          // aplicativo/cripto.cpp
    void receber(PosicoesDeOpcoes r);         // aplicativo/contas.cpp
    void receber(Liquidacoes r);              // aplicativo/carteira_btc.cpp
    void receber(UltimosCandles r);           // aplicativo/pontas.cpp
    void receber(SituacaoDeFuturos r);        // aplicativo/pontas_real.cpp
    void receber(RecadoDeFuturos r);          // aplicativo/pontas_real.cpp
    void receber(ListaDoDia r);               // aplicativo/candidatos.cpp
    void receber(FechamentosConferidos r);    // aplicativo/candidatos.cpp
    void receber(DadosDoAtivo r);             // aplicativo/analise.cpp
    void receber(PlanosAcompanhados r);       // aplicativo/analise.cpp
    void receber(AtivosListados r);           // aplicativo/analise.cpp
    void receber(CandlesDoAtivo r);           // aplicativo/analise.cpp
    void receber(OrdemDeOpcaoConferida r);    // aplicativo/conferencias.cpp
    void painel_lateral(JanelaDoQuadro& janela);
    void reescrever_assinaturas();
    void painel_central(JanelaDoQuadro& janela);
    void aba_ajustes();
    void aba_renko(JanelaDoQuadro& janela);
    void aba_ranking();
    void aba_detalhe();
    // When the failed market load is tried again by itself ("às 14:03:12"); none when only by hand.
    std::optional<std::string> nova_tentativa_da_carga() const;
    void aba_grafico();
    void gravar_ajustes_em_silencio();
    // Open the file dialog; what was chosen is carried out by `tomar_escolha_de_arquivo` once it closes.
    void exportar();
    void importar();
    void tomar_escolha_de_arquivo();
    // While the file dialog is open the window takes no input: a veil over it says where to choose.
    void veu_do_dialogo_de_arquivo();
    void exportar_para(const std::filesystem::path& caminho);
    void importar_de(const std::filesystem::path& caminho);
    // Reads again the state files an import wrote (by name), and no other: a record kept only
    // in memory after a failed save stays, and nothing that was not brought resumes.
    void recarregar_importados(const std::vector<std::string>& nomes);
    void gravar_ajustes_com_aviso();
    std::chrono::year_month_day hoje() const;
    void carregar_simulador();
    void depois_do_pregao_carregado(bool no_b3);
    void agenda_da_lista(JanelaDoQuadro& janela);
    void aba_candidatos();

    // The crypto markets (aplicativo/cripto.cpp) and their tabs, one block per subsystem in its own file.
    void manter_cadeia_cripto(JanelaDoQuadro& janela);
    void manter_retrato_de_opcoes(JanelaDoQuadro& janela);
    void esquecer_mercado_cripto();
    // Back on B3: the exchanges' option feeds stop until a crypto tab asks for a snapshot again.
    void soltar_fluxos_de_opcoes();
    void aba_opcoes(JanelaDoQuadro& janela);
    void aba_simulador(JanelaDoQuadro& janela);
    void aba_posicoes(JanelaDoQuadro& janela);
    void aba_futuros();
    void carregar_setup_futuros();
    void aplicar_mapa_ao_setup(const CalculoDoAtivo& calculo);
    void aba_pontas();
    void iniciar_trabalho_de_estrutura(std::vector<simulador_btc::PernaOrdem> pernas,
                                       simulador_btc::CabecalhoEnvio cabecalho);
    // Once per finished job: its run attached to its structure and saved.
    void conferir_envio_concluido();
    // Changes the Binance list and saves it: the one in memory, or, while the Deribit one is shown,
    // the one in its file. What went wrong, for the notice.
    std::optional<std::string> mudar_lista_da_binance(const std::function<Anexacao(simulador_btc::Carteira&)>& mudar);
    // The options account re-read on the Posições tab.
    void manter_conta_de_opcoes();
    void carregar_pontas(bool simulado = true, bool real = true);
    bool encerrando_modo_real_ = false;
    DataHora agora_local() const;
    data::ContextoIa contexto_ia(data::OrigemIa origem) const;
    // Why the marked assets must not be analysed now (settings missing, too many, one
    // already analysed in that minute); nothing when the request may go.
    std::optional<std::string> recusa_da_analise() const;
    ServicosIa servicos_ia() const;
    Repintar repintar_ia() const;
    void gravar_simulador_ia_com_aviso();
    void carregar_simulador_ia();
    void tomar_analises_prontas();
    void dialogos_da_analise(JanelaDoQuadro& janela);
    void carregar_carteira_btc(bool deribit);
    void trocar_carteira_btc(Mercado novo);
    // While a crypto market shows a list of the other exchange (its save failed on the switch), tries
    // the save and the switch again, at most every few seconds.
    void conferir_troca_da_carteira_btc();
    void seguir_analise_cripto();
    void pedir_liquidacoes();
    // Settles the followed structures of the exchange the prices belong to.
    void liquidar_acompanhadas(const Liquidacoes& v);
    void manter_simulador_btc();
    void aba_analise(JanelaDoQuadro& janela);
    void ciclo_das_barras(const std::optional<std::string>& mostrado, JanelaDoQuadro& janela);

    AmbienteDoAplicativo ambiente_;
};

}  // namespace qor::app
