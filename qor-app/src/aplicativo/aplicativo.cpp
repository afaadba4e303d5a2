// The application object's start-up, its frame and the routing of the worker's replies; each subsystem's
// replies, requests and tab live in its own file beside this one.
#include "aplicativo/aplicativo.hpp"

#include <algorithm>
#include <ctime>
#include <variant>

#include <imgui.h>
#include <imgui_internal.h>

#include "ajustes/pastas.hpp"
#include "aplicativo/menu.hpp"

namespace qor::app {

namespace {

using namespace std::chrono;

// The worker's way of waking the window.
class RepinturaDoWorker : public ContextoJanela {
public:
    // Shares ownership of the repaint object, so a worker thread that still holds this one can
    // call it whatever became of the application.
    explicit RepinturaDoWorker(std::shared_ptr<ui::PedidosDeRepintura> r) : r_(std::move(r)) {}
    void repintar() const override {
        if (r_) r_->repintar_agora();
    }

private:
    std::shared_ptr<ui::PedidosDeRepintura> r_;
};

}  // namespace

year_month_day data_local(system_clock::time_point t) {
    const std::time_t s = system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&s, &tm);
    // `tm` counts years from 1900 and months from 0: tm_year 124 with tm_mon 1 is February 2024.
    return year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                          day{static_cast<unsigned>(tm.tm_mday)}};
}

Ajustes retrato_ajustes(const Ajustes& ajustes) {
    // Returned by value, so settings edited later do not reach a request already posted.
    return ajustes;
}

year_month_day dia_anterior(year_month_day hoje) {
    // Steps back one day before the first test, so `hoje` itself is not returned. From Monday
    // 2024-05-13 it passes Sunday and Saturday and gives Friday 2024-05-10. Counting in sys_days
    // carries it across month and year ends.
    sys_days d = sys_days{hoje} - days{1};
    for (;;) {
        const weekday w{d};
        if (w != Saturday && w != Sunday) return year_month_day{d};
        d -= days{1};
    }
}

std::unique_ptr<Aplicativo> Aplicativo::novo(AmbienteDoAplicativo ambiente) {
    // Each hook is filled only when the caller left it empty, so a test can replace one and keep
    // the other defaults.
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
    // One object shared by the load and save closures below, which keeps it alive for as long as
    // either exists.
    auto guarda = std::make_shared<GuardaDosAjustes>(ambiente.credenciais);
    if (!ambiente.carregar_ajustes) ambiente.carregar_ajustes = [guarda] { return guarda->carregar(); };
    if (!ambiente.gravar_ajustes) ambiente.gravar_ajustes = [guarda](const Ajustes& a) { return guarda->gravar(a); };

    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Aplicativo> app(new Aplicativo());
    // Moved in before any method runs, because `hoje` reads the clock from `ambiente_`. From here
    // on `ambiente` is moved-from and `amb` must be used.
    app->ambiente_ = std::move(ambiente);
    AmbienteDoAplicativo& amb = app->ambiente_;

    // The worker may start now, but its replies wait in the queue: they are applied only when a
    // frame calls `tratar_eventos_do_worker`, by which time the state below is loaded.
    ExtremosDoWorker extremos = amb.iniciar_worker(std::make_shared<RepinturaDoWorker>(amb.repintura));
    app->pedidos = std::move(extremos.pedidos);
    app->retornos = std::move(extremos.retornos);

    app->estado_renko.ambiente = amb.renko;
    preparar_pasta_de_estado();
    AjustesCarregados carregados = amb.carregar_ajustes();
    app->ajustes = std::move(carregados.ajustes);

    const year_month_day d = dia_anterior(app->hoje());
    app->ativo_escolhido = app->ajustes.ultimo_ativo.value_or("");

    // Both subscriptions must exist before the pulses start, since the pulse threads share these
    // very objects. Later changes go into their contents, under their locks, and the pointers are
    // not replaced.
    app->assinatura_candles = std::make_shared<AssinaturaCandles>();
    app->fluxo = std::make_shared<EstadoFluxo>();
    amb.iniciar_pulsos(app->pedidos, app->assinatura_candles, app->fluxo);

    app->filtros_na_tela = app->ajustes.ranking;

    app->carregar_simulador_ia();
    app->ia.aba.escolhido = app->ajustes.ia_escolhido;

    // Raises the busy line for the request posted at the very end, once the stored state is in
    // place.
    app->esperar({tipo_de<CarregarPregao>()}, "Iniciando...");
    // A config.toml that could not be read started from the defaults; the loader kept a copy and says where.
    app->avisar_arquivo(std::move(carregados.aviso));
    app->carregar_simulador();
    app->carregar_carteira_btc(false);
    app->carregar_setup_futuros();
    app->carregar_pontas();
    app->mercado = Mercado::B3;
    app->aba = Aba::Ranking;
    app->titulo_enviado = "QOR";
    app->data_do_pregao = d;

    // The date is the one stored in `data_do_pregao`: the last weekday before today.
    app->enviar_pedido(CarregarPregao{retrato_ajustes(app->ajustes), d});
    return app;
}

year_month_day Aplicativo::hoje() const {
    return data_local(ambiente_.relogio());
}

void Aplicativo::avisar_arquivo(std::optional<std::string> texto) {
    // A text already on the list is not added again, so reading the same bad file twice leaves one
    // line.
    if (texto && std::ranges::find(avisos_dos_arquivos, *texto) == avisos_dos_arquivos.end()) {
        avisos_dos_arquivos.push_back(std::move(*texto));
    }
}

void Aplicativo::anotar_gravacao(std::string_view prefixo, const std::expected<void, std::string>& r) {
    // Earlier notices go first, on success as on failure, so repeated failures of one file leave
    // one line with the latest reason. A prefix that also began another file's notices would
    // remove those too.
    std::erase_if(avisos_dos_arquivos, [&](const std::string& a) { return a.starts_with(prefixo); });
    if (!r) avisos_dos_arquivos.push_back(std::string(prefixo) + r.error());
}

void Aplicativo::enviar_pedido(Pedido pedido) {
    // A new load is a new attempt: the last one's failure no longer says where the map stands.
    if (std::holds_alternative<CarregarPregao>(pedido) || std::holds_alternative<CarregarCripto>(pedido)) {
        falha_da_carga.reset();
    }
    (void)pedidos.enviar(std::move(pedido));
}

// Applies every reply waiting in the queue and returns when none is left, without blocking the
// frame.
void Aplicativo::tratar_eventos_do_worker() {
    while (auto r = retornos.tentar_receber()) aplicar(std::move(*r));
}

void Aplicativo::aplicar(Retorno r) {
    // A wait lasts only while its line shows.
    if (!status) pedido_aguardado.reset();
    // Has to come before the visit, which moves the reply away.
    if (const DeFundo de = fundo_do_retorno(r); de != DeFundo::Nao) falhas_de_fundo.limpar(de);
    // Overload resolution picks the handler by the reply's type, so a kind without a matching
    // `receber` does not compile.
    std::visit([this](auto&& v) { receber(std::move(v)); }, std::move(r));
}

void Aplicativo::painel_central(JanelaDoQuadro& janela) {
    // Drawn before the tab's own content, so the failures stand above it.
    falhas_de_fundo_na_aba(falhas_de_fundo.da_aba(aba), ajustes.tema_escuro);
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
        // The inner block releases this lock before the next one is taken, so this method does not
        // hold both at once.
        std::lock_guard l(fluxo->trava);
        auto intervalos = intervalos_do_fluxo(estado_pontas.simulado, estado_pontas.real);
        // No intervals in use by either instance means no subscription, which is how the feed's
        // pulse learns there is nothing to follow.
        if (intervalos.empty()) {
            fluxo->assinatura.reset();
        } else {
            fluxo->assinatura = EstadoFluxo::Dados{ajustes.cache, std::move(intervalos)};
        }
    }
    std::lock_guard l(assinatura_candles->trava);
    // The candle subscription exists only while the chart tab shows a chosen asset; leaving the
    // tab withdraws it.
    if (aba == Aba::Grafico && !ativo_escolhido.empty()) {
        assinatura_candles->assinatura = AssinaturaCandles::Dados{ajustes.cache, ativo_escolhido, intervalo_do_grafico};
    } else {
        assinatura_candles->assinatura.reset();
    }
}

void Aplicativo::painel_lateral(JanelaDoQuadro& janela) {
    // Follows the collapsed setting over 0.18 s instead of jumping. The compact layout is chosen
    // from the width of the moment, so it changes partway through the movement.
    const float t = animar_booleano("menu_recolhido", ajustes.menu_recolhido, 0.18f, janela.repintura());
    const float largura = largura_do_menu(t);
    const RespostaDoMenu r = painel_do_menu(largura, largura < kLarguraCompacta, ajustes.tema_escuro, mercado, aba);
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
    // Replies come before the drawing, so this frame already shows them, and before the finished
    // analyses are collected, which depends on whether `status` still shows a wait.
    tratar_eventos_do_worker();
    tomar_escolha_de_arquivo();
    manter_cadeia_cripto(janela);
    agenda_da_lista(janela);
    tomar_analises_prontas();
    conferir_envio_concluido();
    tomar_sugestoes();
    painel_lateral(janela);
    dialogos_da_analise(janela);
    veu_do_dialogo_de_arquivo();

    // Notice panel at the bottom while there is something to say.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The menu was drawn just above, so its window gives the left edge of both panels for this
    // frame; if it is not found they start at 0.
    const float x0 = ImGui::FindWindowByName("##menu_lateral") ? ImGui::FindWindowByName("##menu_lateral")->Size.x : 0.0f;
    float altura_dos_avisos = 0.0f;
    if (status || aviso || !avisos_dos_arquivos.empty()) {
        // The panel sizes itself to its text, so its height is known only once laid out. The
        // height of its previous drawing is used, with 20 pt as the floor and as the value for its
        // first appearance.
        ImGuiWindow* anterior = ImGui::FindWindowByName("##avisos");
        altura_dos_avisos = std::max(anterior ? anterior->Size.y : 0.0f, ui::pt(20.0f));
        // The pivot {0, 1} fixes the bottom-left corner, so the panel grows upwards from the
        // window's lower edge.
        ImGui::SetNextWindowPos({vp->Pos.x + x0, vp->Pos.y + vp->Size.y}, ImGuiCond_Always, {0.0f, 1.0f});
        // Equal minimum and maximum widths fix the width; the height may grow from 20 pt to half
        // the window.
        ImGui::SetNextWindowSizeConstraints({vp->Size.x - x0, ui::pt(20.0f)}, {vp->Size.x - x0, vp->Size.y / 2.0f});
        ImGui::Begin("##avisos", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoFocusOnAppearing);
        // Only the file notices are emptied here, when the user closes them; `aviso` and `status`
        // are drawn separately.
        if (mostrar_avisos_dos_arquivos(avisos_dos_arquivos, ajustes.tema_escuro)) avisos_dos_arquivos.clear();
        avisos(aviso, status, ajustes.tema_escuro, janela.repintura());
        ImGui::End();
    }
    manter_simulador_btc();
    // Rewritten on every frame, after the replies and the menu, so whatever they changed reaches
    // the pulse threads without a separate notification.
    reescrever_assinaturas();
    manter_retrato_de_opcoes(janela);
    manter_conta_de_opcoes();

    // Central panel: the rest of the window.
    ImGui::SetNextWindowPos({vp->Pos.x + x0, vp->Pos.y});
    // Gives up the height reserved for the notices, so the two panels do not overlap; without
    // notices that height is 0.
    ImGui::SetNextWindowSize({vp->Size.x - x0, vp->Size.y - altura_dos_avisos});
    ImGui::Begin("##painel_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    painel_central(janela);
    ImGui::End();
}

}  // namespace qor::app
