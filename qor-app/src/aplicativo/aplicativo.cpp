#include "aplicativo/aplicativo.hpp"

#include <algorithm>
#include <ctime>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/localizador.hpp"
#include "aplicativo/menu.hpp"
#include "fmt.hpp"
#include "telas/filtros_do_ranking.hpp"
#include "telas/tela_detalhe.hpp"

namespace qor::app {

namespace {

using namespace std::chrono;

// The worker's way of waking the window.
class RepinturaDoWorker : public ContextoJanela {
public:
    explicit RepinturaDoWorker(std::shared_ptr<ui::PedidosDeRepintura> r) : r_(std::move(r)) {}
    void repintar() const override {
        if (r_) r_->repintar_agora();
    }

private:
    std::shared_ptr<ui::PedidosDeRepintura> r_;
};

const plataforma::FiltroDeArquivo& filtro_exportar() {
    static const plataforma::FiltroDeArquivo f{kFiltroExportado, {"json"}};
    return f;
}
const plataforma::FiltroDeArquivo& filtro_importar() {
    static const plataforma::FiltroDeArquivo f{kFiltroExportado, {"json", "toml"}};
    return f;
}

}  // namespace

year_month_day data_local(system_clock::time_point t) {
    const std::time_t s = system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&s, &tm);
    return year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                          day{static_cast<unsigned>(tm.tm_mday)}};
}

Ajustes retrato_ajustes(const Ajustes& ajustes) {
    return ajustes;
}

year_month_day dia_anterior(year_month_day hoje) {
    sys_days d = sys_days{hoje} - days{1};
    for (;;) {
        const weekday w{d};
        if (w != Saturday && w != Sunday) return year_month_day{d};
        d -= days{1};
    }
}

std::unique_ptr<Aplicativo> Aplicativo::novo(AmbienteDoAplicativo ambiente) {
    if (!ambiente.relogio) ambiente.relogio = [] { return system_clock::now(); };
    if (!ambiente.repintura) ambiente.repintura = std::make_shared<ui::PedidosDeRepintura>();
    if (!ambiente.iniciar_worker) {
        ambiente.iniciar_worker = [](std::shared_ptr<const ContextoJanela> j) { return iniciar_worker(std::move(j)); };
    }
    if (!ambiente.iniciar_pulsos) {
        ambiente.iniciar_pulsos = [](const Canal<Pedido>::Remetente& p, std::shared_ptr<AssinaturaCandles> a,
                                     std::shared_ptr<EstadoFluxo> f) { iniciar_pulsos(p, std::move(a), std::move(f)); };
    }
    if (!ambiente.dialogos) ambiente.dialogos = std::make_shared<plataforma::DialogosZenity>();
    if (!ambiente.credenciais) ambiente.credenciais = plataforma::credenciais_do_sistema(pasta_de_dados());
    auto guarda = std::make_shared<GuardaDosAjustes>(ambiente.credenciais);
    if (!ambiente.carregar_ajustes) ambiente.carregar_ajustes = [guarda] { return guarda->carregar(); };
    if (!ambiente.gravar_ajustes) ambiente.gravar_ajustes = [guarda](const Ajustes& a) { return guarda->gravar(a); };

    std::unique_ptr<Aplicativo> app(new Aplicativo());
    app->ambiente_ = std::move(ambiente);
    AmbienteDoAplicativo& amb = app->ambiente_;

    ExtremosDoWorker extremos = amb.iniciar_worker(std::make_shared<RepinturaDoWorker>(amb.repintura));
    app->pedidos = std::move(extremos.pedidos);
    app->retornos = std::move(extremos.retornos);

    app->estado_renko.ambiente = amb.renko;
    preparar_pasta_de_estado();
    AjustesCarregados carregados = amb.carregar_ajustes();
    app->ajustes = std::move(carregados.ajustes);

    const year_month_day d = dia_anterior(app->hoje());
    app->ativo_escolhido = app->ajustes.ultimo_ativo.value_or("");

    app->assinatura_candles = std::make_shared<AssinaturaCandles>();
    app->fluxo = std::make_shared<EstadoFluxo>();
    amb.iniciar_pulsos(app->pedidos, app->assinatura_candles, app->fluxo);

    app->filtros_na_tela = app->ajustes.ranking;

    app->carregar_simulador_ia();
    app->ia.aba.escolhido = app->ajustes.ia_escolhido;

    app->status = "Iniciando...";
    // A config.toml that could not be read started from the defaults; the loader kept a copy and says where.
    if (carregados.aviso) app->aviso = std::move(carregados.aviso);
    app->carregar_simulador();
    app->carregar_carteira_btc(false);
    app->carregar_setup_futuros();
    app->carregar_pontas();
    app->mercado = Mercado::B3;
    app->aba = Aba::Ranking;
    app->titulo_enviado = "QOR";
    app->data_do_pregao = d;

    app->enviar_pedido(CarregarPregao{retrato_ajustes(app->ajustes), d});
    return app;
}

year_month_day Aplicativo::hoje() const {
    return data_local(ambiente_.relogio());
}

void Aplicativo::enviar_pedido(Pedido pedido) {
    (void)pedidos.enviar(std::move(pedido));
}

void Aplicativo::pedir_calculo_do_ativo() {
    if (ativo_escolhido.empty()) return;
    aviso.reset();
    status = "Calculando " + ativo_escolhido + "...";
    enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
}

void Aplicativo::pedir_cadeia_cripto() {
    ultima_cadeia = steady_clock::now();
    aviso.reset();
    status = std::string("Baixando as opções de BTC da ") + (mercado == Mercado::Deribit ? "Deribit" : "Binance") + "...";
    enviar_pedido(CarregarCripto{mercado == Mercado::Deribit});
}

void Aplicativo::recarregar_mercado() {
    if (mercado_cripto(mercado)) {
        calculo_do_ativo.reset();
        pedir_cadeia_cripto();
        return;
    }
    status = "Recarregando...";
    aviso.reset();
    calculo_do_ativo.reset();
    ultimo_pedido_de_candles.reset();
    enviar_pedido(CarregarPregao{retrato_ajustes(ajustes), data_do_pregao});
}

void Aplicativo::pedir_candles_do_grafico(const std::string& ativo, std::uint32_t minutos) {
    if (ultimo_pedido_de_candles && ultimo_pedido_de_candles->first == ativo &&
        ultimo_pedido_de_candles->second == minutos) {
        return;
    }
    ultimo_pedido_de_candles = {ativo, minutos};
    aviso.reset();
    enviar_pedido(BuscarCandles{ajustes.cache, ativo, minutos});
}

void Aplicativo::aplicar_mercado(Mercado novo) {
    if (novo == mercado) return;
    calculo_do_ativo.reset();
    candles_do_grafico.reset();
    ultimo_pedido_de_candles.reset();
    escolha_vencimento = EscolhaVencimento::maior_oi();
    aviso.reset();
    esquecer_mercado_cripto();
    trocar_carteira_btc(novo);
    const Mercado antigo = mercado;
    if (mercado_cripto(novo)) {
        if (antigo == Mercado::B3) {
            b3_guardado = B3Guardado{std::move(ativos_do_pregao), std::move(resumo_fonte.rotulo),
                                     std::move(resumo_fonte.fonte), std::move(ativo_escolhido),
                                     std::move(resumo_fonte.selic), resumo_fonte.taxa};
            ativos_do_pregao.clear();
            resumo_fonte.rotulo.clear();
            resumo_fonte.fonte.clear();
            resumo_fonte.selic.clear();
            ativo_escolhido.clear();
        }
        mercado = novo;
        ativo_escolhido = "BTC";
        ativos_do_pregao = {"BTC"};
        aba = aba_depois_da_troca(aba, antigo, novo);
        pedir_cadeia_cripto();
        return;
    }
    mercado = Mercado::B3;
    aba = aba_depois_da_troca(aba, antigo, novo);
    if (b3_guardado) {
        B3Guardado g = std::move(*b3_guardado);
        b3_guardado.reset();
        ativos_do_pregao = std::move(g.ativos);
        resumo_fonte.rotulo = std::move(g.rotulo);
        resumo_fonte.fonte = std::move(g.fonte);
        ativo_escolhido = std::move(g.ativo);
        resumo_fonte.taxa = g.taxa;
        resumo_fonte.selic = std::move(g.selic);
    }
    if (!ativos_do_pregao.empty()) {
        pedir_calculo_do_ativo();
    } else {
        recarregar_mercado();
    }
}

void Aplicativo::tratar_eventos_do_worker() {
    while (auto r = retornos.tentar_receber()) aplicar(std::move(*r));
}

void Aplicativo::aplicar(Retorno r) {
    std::visit(
        [&](auto&& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Progresso>) {
                status = std::move(v.texto);
            } else if constexpr (std::is_same_v<T, CriptoCarregada>) {
                if (mercado == Mercado::B3) return;
                resumo_fonte = {std::move(v.resumo.rotulo), std::move(v.resumo.fonte), std::move(v.resumo.selic),
                                v.resumo.taxa};
                enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
            } else if constexpr (std::is_same_v<T, PregaoCarregado>) {
                ResumoDaFonte& s = v.resumo;
                if (mercado_cripto(mercado)) {
                    std::string ativo;
                    if (ajustes.ultimo_ativo && std::ranges::find(s.ativos, *ajustes.ultimo_ativo) != s.ativos.end()) {
                        ativo = *ajustes.ultimo_ativo;
                    } else if (!s.ativos.empty()) {
                        ativo = s.ativos.front();
                    }
                    b3_guardado = B3Guardado{std::move(s.ativos), std::move(s.rotulo), std::move(s.fonte),
                                             std::move(ativo),    std::move(s.selic),  s.taxa};
                    depois_do_pregao_carregado(false);
                    return;
                }
                ativos_do_pregao = std::move(s.ativos);
                resumo_fonte = {std::move(s.rotulo), std::move(s.fonte), std::move(s.selic), s.taxa};
                data_do_pregao = s.data;
                status.reset();
                if (std::ranges::find(ativos_do_pregao, ativo_escolhido) == ativos_do_pregao.end()) {
                    ativo_escolhido = ativos_do_pregao.empty() ? std::string() : ativos_do_pregao.front();
                }
                escolha_vencimento = EscolhaVencimento::maior_oi();
                // The analysis tab's list belongs to the session it was built from.
                ia.lista_de_ativos.reset();
                ia.falha_da_lista.reset();
                ia.data_da_lista_de_ativos.reset();
                pedir_calculo_do_ativo();
                enviar_pedido(CalcularRanking{retrato_ajustes(ajustes)});
                depois_do_pregao_carregado(true);
            } else if constexpr (std::is_same_v<T, AtivoCalculado>) {
                if (v.calculo.ativo != ativo_escolhido) return;
                status.reset();
                aviso.reset();
                escolha_vencimento = v.calculo.vencimento == year_month_day{}
                                         ? EscolhaVencimento::todos()
                                         : EscolhaVencimento::na_data(v.calculo.vencimento);
                if (mercado == Mercado::Binance && v.calculo.ativo == "BTC") aplicar_mapa_ao_setup(v.calculo);
                calculo_do_ativo = std::move(v.calculo);
            } else if constexpr (std::is_same_v<T, RankingPronto>) {
                status.reset();
                linhas_ranking = std::move(v.linhas);
            } else if constexpr (std::is_same_v<T, Candles>) {
                // Every request is made at the chart's interval: a reply at another one
                // was asked before the user changed it and must not switch the chart back.
                if (v.ativo != ativo_escolhido || v.minutos != intervalo_do_grafico) return;
                candles_do_grafico = std::move(v);
            } else if constexpr (std::is_same_v<T, UltimosCandles>) {
                aplicar_ultimos_candles(std::move(v));
            } else if constexpr (std::is_same_v<T, PosicoesDeOpcoes>) {
                status.reset();
                resumo_conta_opcoes = resumo_da_conta_opcoes(v.conta, v.ambiente);
                contas.aplicar(std::move(v), ambiente_.relogio());
            } else if constexpr (std::is_same_v<T, SituacaoDeFuturos>) {
                aplicar_situacao_de_futuros(std::move(v));
            } else if constexpr (std::is_same_v<T, RecadoDeFuturos>) {
                aplicar_recado_de_futuros(std::move(v));
            } else if constexpr (std::is_same_v<T, RetratoDeOpcoes>) {
                aplicar_retrato(std::move(v));
            } else if constexpr (std::is_same_v<T, Liquidacoes>) {
                aplicar_liquidacoes(v);
                cripto.liquidacoes = std::move(v.precos);
            } else if constexpr (std::is_same_v<T, ListaDoDia>) {
                aplicar_lista_do_dia(v);
            } else if constexpr (std::is_same_v<T, FechamentosConferidos>) {
                aplicar_fechamentos(v);
            } else if constexpr (std::is_same_v<T, DadosDoAtivo>) {
                aplicar_dados_do_ativo(std::move(v));
            } else if constexpr (std::is_same_v<T, PlanosAcompanhados>) {
                aplicar_planos_acompanhados(std::move(v));
            } else if constexpr (std::is_same_v<T, AtivosListados>) {
                aplicar_lista_de_ativos(std::move(v));
            } else if constexpr (std::is_same_v<T, CandlesDoAtivo>) {
                aplicar_barras_da_analise(std::move(v));
            } else if constexpr (std::is_same_v<T, Erro>) {
                if (v.de_fundo) {
                    // The chart pulse fails every 5 s while the service is down: say it only
                    // while nothing else is being said or waited for.
                    if (!status && !aviso) aviso = std::move(v.texto);
                    return;
                }
                status.reset();
                if (ia.lista_pedida) {
                    ia.lista_pedida = false;
                    ia.falha_da_lista = v.texto;
                }
                aviso = std::move(v.texto);
                // Any failure, the awaited session's included, cancels the pending day list.
                candidatos.depois_do_pregao = DepoisDoPregao::Nada;
            }
            // The other replies belong to screens and setups this program does not have yet; they are dropped.
        },
        std::move(r));
}

void Aplicativo::gravar_ajustes_com_aviso() {
    if (auto g = ambiente_.gravar_ajustes(ajustes); !g) aviso = "Não consegui gravar os ajustes: " + g.error();
}

void Aplicativo::exportar() {
    auto escolha = ambiente_.dialogos->escolher_para_gravar(kTituloExportar, kNomeExportado, filtro_exportar());
    if (!escolha) {
        resultado_exportacao = "Não consegui gravar: " + escolha.error();
        return;
    }
    if (!*escolha) return;
    const std::filesystem::path caminho = **escolha;
    resultado_exportacao = mensagem_exportacao(exportar_pacote(ajustes, caminho), caminho);
}

void Aplicativo::importar() {
    auto escolha = ambiente_.dialogos->escolher_para_abrir(kTituloImportar, filtro_importar());
    if (!escolha) {
        resultado_exportacao = "Não consegui ler: " + escolha.error();
        return;
    }
    if (!*escolha) return;
    const std::filesystem::path caminho = **escolha;
    auto r = importar_pacote(caminho, ajustes);
    resultado_exportacao = mensagem_importacao(r, caminho);
    if (!r) return;
    ajustes = std::move(r->ajustes);
    gravar_ajustes_com_aviso();
    // The state files an import brings are read again by the subsystems that own them.
    carregar_simulador();
    carregar_carteira_btc(mercado == Mercado::Deribit);
    carregar_setup_futuros();
    carregar_pontas();
    carregar_simulador_ia();
    recarregar_mercado();
}

void Aplicativo::aba_ajustes() {
    TextosDosAjustes textos{resumo_fonte.selic, resumo_fonte.taxa, resumo_conta_opcoes, resultado_exportacao};
    const AcoesAjustes acoes = tela_de_ajustes(ajustes, aba_dos_ajustes, textos);
    if (acoes.exportar) exportar();
    if (acoes.importar) importar();
    if (acoes.alterou) gravar_ajustes_com_aviso();
    if (acoes.testar_conexao) {
        status = "Falando com a Binance...";
        resumo_conta_opcoes.clear();
        enviar_pedido(LerContaDeOpcoes{variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                                       variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                                       ajustes.binance_ambiente});
    }
    if (acoes.recalcular) recarregar_mercado();
}

void Aplicativo::gravar_ajustes_em_silencio() { (void)ambiente_.gravar_ajustes(ajustes); }

void Aplicativo::aba_ranking() {
    const auto r = telas::tela_ranking(linhas_ranking, filtros_na_tela, vista_ranking,
                                       {resumo_fonte.rotulo, resumo_fonte.fonte}, status.has_value());
    if (auto novos = telas::filtros_a_gravar(filtros_na_tela, ajustes.ranking)) {
        ajustes.ranking = std::move(*novos);
        gravar_ajustes_em_silencio();
    }
    if (r.recarregar && !status) recarregar_mercado();
    if (r.abrir) {
        ativo_escolhido = *r.abrir;
        ajustes.ultimo_ativo = ativo_escolhido;
        gravar_ajustes_em_silencio();
        escolha_vencimento = EscolhaVencimento::maior_oi();
        aba = Aba::Detalhe;
        pedir_calculo_do_ativo();
    }
}

void Aplicativo::aba_detalhe() {
    // The previous result stays on screen, under the busy line, until the chosen ticker's own arrives.
    const CalculoDoAtivo* resultado = calculo_do_ativo ? &*calculo_do_ativo : nullptr;
    const auto r = telas::tela_detalhe(ativos_do_pregao, ativo_escolhido, resultado, resumo_fonte.rotulo);
    if (r.ativo) {
        ativo_escolhido = *r.ativo;
        if (mercado == Mercado::B3) {
            ajustes.ultimo_ativo = ativo_escolhido;
            gravar_ajustes_em_silencio();
        }
        escolha_vencimento = EscolhaVencimento::maior_oi();
        pedir_calculo_do_ativo();
    }
    if (r.vencimento) {
        escolha_vencimento = *r.vencimento;
        status = "Calculando...";
        enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
    }
}

void Aplicativo::aba_grafico() {
    if (candles_do_grafico && candles_do_grafico->ativo != ativo_escolhido) candles_do_grafico.reset();
    if (!ativo_escolhido.empty()) pedir_candles_do_grafico(ativo_escolhido, intervalo_do_grafico);

    std::optional<telas::SerieDeCandles> serie;
    if (candles_do_grafico)
        serie = telas::SerieDeCandles{candles_do_grafico->ativo, candles_do_grafico->minutos,
                                      candles_do_grafico->candles};
    const CalculoDoAtivo* resultado =
        calculo_do_ativo && calculo_do_ativo->ativo == ativo_escolhido ? &*calculo_do_ativo : nullptr;
    std::optional<year_month_day> dia;
    if (data_do_pregao.ok()) dia = data_do_pregao;
    const auto r = telas::tela_grafico(ativo_escolhido, intervalo_do_grafico, serie ? &*serie : nullptr, resultado,
                                       dia, mercado_cripto(mercado), vista_grafico);
    if (r.intervalo) {
        intervalo_do_grafico = *r.intervalo;
        if (!ativo_escolhido.empty()) pedir_candles_do_grafico(ativo_escolhido, intervalo_do_grafico);
    }
}

void Aplicativo::painel_central(JanelaDoQuadro& janela) {
    switch (aba) {
    case Aba::Ranking:
        aba_ranking();
        break;
    case Aba::Detalhe:
        aba_detalhe();
        break;
    case Aba::Grafico:
        aba_grafico();
        break;
    case Aba::Ajustes:
        aba_ajustes();
        break;
    case Aba::Renko:
        aba_renko(janela);
        break;
    case Aba::Opcoes:
        aba_opcoes(janela);
        break;
    case Aba::Simulador:
        aba_simulador(janela);
        break;
    case Aba::Posicoes:
        aba_posicoes(janela);
        break;
    case Aba::Futuros:
        aba_futuros();
        break;
    case Aba::Pontas:
        aba_pontas();
        break;
    case Aba::Candidatos:
        aba_candidatos();
        break;
    case Aba::AnaliseIa:
        aba_analise(janela);
        break;
    default:
        // The screens of the other tabs come with their own subsystems.
        break;
    }
}

void Aplicativo::reescrever_assinaturas() {
    {
        std::lock_guard l(fluxo->trava);
        auto intervalos = intervalos_do_fluxo(estado_pontas.simulado, estado_pontas.real);
        if (intervalos.empty()) {
            fluxo->assinatura.reset();
        } else {
            fluxo->assinatura = EstadoFluxo::Dados{ajustes.cache, std::move(intervalos)};
        }
    }
    std::lock_guard l(assinatura_candles->trava);
    if (aba == Aba::Grafico && !ativo_escolhido.empty()) {
        assinatura_candles->assinatura = AssinaturaCandles::Dados{ajustes.cache, ativo_escolhido, intervalo_do_grafico};
    } else {
        assinatura_candles->assinatura.reset();
    }
}

void Aplicativo::painel_lateral(JanelaDoQuadro& janela) {
    const ui::Paleta p = ui::cor(ajustes.tema_escuro);
    const float t = animar_booleano("menu_recolhido", ajustes.menu_recolhido, 0.18f, janela.repintura());
    const float largura = largura_do_menu(t);
    const bool compacto = largura < kLarguraCompacta;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize({ui::pt(largura), vp->Size.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{8.0f, 10.0f}));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, ui::pt(1.0f));
    const ui::Cor fundo = ajustes.tema_escuro ? ui::Cor{17, 25, 37, 255} : ui::Cor{232, 236, 242, 255};
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::para_imgui(fundo));
    ImGui::Begin("##menu_lateral", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    const RespostaDoMenu r = menu_lateral(compacto, p, mercado, aba);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (r.recolher) {
        ajustes.menu_recolhido = !ajustes.menu_recolhido;
        (void)ambiente_.gravar_ajustes(ajustes);
    }
    if (r.mercado) aplicar_mercado(*r.mercado);
}

void Aplicativo::atualizar(JanelaDoQuadro& janela) {
    // Appearance.
    ui::EstadoDaUi& estado = janela.estado_da_ui();
    janela.mudar_escala(ui::limitar_escala(ajustes.escala));
    ui::aplicar_tema(estado, ajustes.tema_escuro);
    // Title, sent only when it changes.
    if (const std::string_view t = titulo_da_janela(mercado); t != titulo_enviado) {
        titulo_enviado = std::string(t);
        janela.mudar_titulo(titulo_enviado);
    }
    tratar_eventos_do_worker();
    manter_cadeia_cripto(janela);
    agenda_da_lista(janela);
    tomar_analises_prontas();
    conferir_envio_concluido();
    tomar_sugestoes();
    painel_lateral(janela);
    dialogos_da_analise(janela);

    // Notice panel at the bottom while there is something to say.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float x0 = ImGui::FindWindowByName("##menu_lateral") ? ImGui::FindWindowByName("##menu_lateral")->Size.x : 0.0f;
    float altura_dos_avisos = 0.0f;
    if (status || aviso) {
        ImGuiWindow* anterior = ImGui::FindWindowByName("##avisos");
        altura_dos_avisos = std::max(anterior ? anterior->Size.y : 0.0f, ui::pt(20.0f));
        ImGui::SetNextWindowPos({vp->Pos.x + x0, vp->Pos.y + vp->Size.y}, ImGuiCond_Always, {0.0f, 1.0f});
        ImGui::SetNextWindowSizeConstraints({vp->Size.x - x0, ui::pt(20.0f)}, {vp->Size.x - x0, vp->Size.y / 2.0f});
        ImGui::Begin("##avisos", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoBringToFrontOnFocus);
        avisos(aviso, status, ajustes.tema_escuro, janela.repintura());
        ImGui::End();
    }
    manter_simulador_btc();
    reescrever_assinaturas();
    manter_retrato_de_opcoes(janela);
    manter_conta_de_opcoes();

    // Central panel: the rest of the window.
    ImGui::SetNextWindowPos({vp->Pos.x + x0, vp->Pos.y});
    ImGui::SetNextWindowSize({vp->Size.x - x0, vp->Size.y - altura_dos_avisos});
    ImGui::Begin("##painel_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    painel_central(janela);
    ImGui::End();
}

}  // namespace qor::app
