#include "ui/janela.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

namespace qor::app::ui {
namespace {

std::mutex trava_do_erro;
std::string ultimo_erro_glfw;

void anotar_erro_glfw(int, const char* descricao) {
    std::lock_guard trava(trava_do_erro);
    ultimo_erro_glfw = descricao != nullptr ? descricao : "";
}

std::string erro_glfw(const char* padrao) {
    std::lock_guard trava(trava_do_erro);
    return ultimo_erro_glfw.empty() ? std::string(padrao) : ultimo_erro_glfw;
}

}  // namespace

std::expected<std::unique_ptr<JanelaPrincipal>, std::string> JanelaPrincipal::abrir(const OpcoesDaJanela& opcoes) {
    glfwSetErrorCallback(anotar_erro_glfw);
    if (glfwInit() == GLFW_FALSE) {
        return std::unexpected(erro_glfw("o GLFW não iniciou"));
    }
    std::unique_ptr<JanelaPrincipal> j(new JanelaPrincipal());
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_MAXIMIZED, opcoes.maximizada ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, opcoes.visivel ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, opcoes.id_da_aplicacao.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, opcoes.id_da_aplicacao.c_str());
    j->janela_ = glfwCreateWindow(opcoes.largura, opcoes.altura, opcoes.titulo.c_str(), nullptr, nullptr);
    if (j->janela_ == nullptr) {
        std::string erro = erro_glfw("a janela não foi criada");
        return std::unexpected(std::move(erro));
    }
    j->titulo_ = opcoes.titulo;
    j->fundo_ = opcoes.fundo;
    glfwSetWindowSizeLimits(j->janela_, opcoes.largura_minima, opcoes.altura_minima, GLFW_DONT_CARE, GLFW_DONT_CARE);
    // The window system lost what the window showed (uncovered, restored): the next frame is presented even when
    // its picture is the one last presented.
    glfwSetWindowUserPointer(j->janela_, j.get());
    glfwSetWindowRefreshCallback(j->janela_, [](GLFWwindow* w) {
        static_cast<JanelaPrincipal*>(glfwGetWindowUserPointer(w))->tela_suja_ = true;
    });
    glfwMakeContextCurrent(j->janela_);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    j->contexto_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the program keeps its own state; ImGui stores nothing
    io.LogFilename = nullptr;
    j->estado_ = std::make_unique<EstadoDaUi>();
    instalar_estado_da_ui(j->estado_.get());
    ImGui_ImplGlfw_InitForOpenGL(j->janela_, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Made now rather than in the first NewFrame, so that the font texture built below replaces the default one
    // instead of being made a second time behind its back.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    // glfwPostEmptyEvent is one of GLFW's few thread-safe calls: any thread may wake the loop with it.
    j->repintura_ = std::make_shared<PedidosDeRepintura>([] { glfwPostEmptyEvent(); });
    // The fonts are rasterised on the first frame, at the zoom set by then (the settings' one), never first at
    // another. Without their files the window would show boxes for accents: refuse to start, with the reason.
    if (auto arquivos = arquivos_de_fonte(); !arquivos) {
        return std::unexpected(arquivos.error());
    }
    return j;
}

JanelaPrincipal::~JanelaPrincipal() {
    if (repintura_) {
        repintura_->desligar();
    }
    if (contexto_ != nullptr) {
        ImGui::SetCurrentContext(contexto_);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        instalar_estado_da_ui(nullptr);
        ImGui::DestroyContext(contexto_);
    }
    if (janela_ != nullptr) {
        // GLFW itself stays initialised until the process ends (glfwInit is idempotent, so a later window
        // reuses it): terminating it unloads the OpenGL driver, whose own allocations then read as leaks under
        // LeakSanitizer, and frees nothing the end of the process would not.
        glfwDestroyWindow(janela_);
    }
}

void JanelaPrincipal::preparar_fontes() {
    EstadoDaUi& e = *estado_;
    const float escala = limitar_escala(escala_pedida_);
    if (escala_montada_ == escala) {
        return;
    }
    escala_montada_ = escala;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    auto fontes = carregar_fontes(atlas, escala);
    if (!fontes) {
        // The files vanished after the window opened: the fonts already built stay (the atlas is cleared only
        // once the files were read), else ImGui's own font rather than stop drawing.
        if (e.fontes_carregadas) {
            return;
        }
        atlas.Clear();
        atlas.AddFontDefault();
    } else {
        e.fontes = std::move(*fontes);
        e.fontes_carregadas = true;
        e.escala = escala;
    }
    atlas.Build();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    // The texture is on the graphics side now: the font files and the CPU pixels are not needed until the
    // next zoom, which reads the files again.
    soltar_entrada(atlas, e.fontes);
}

bool JanelaPrincipal::fechada() const {
    return glfwWindowShouldClose(janela_) != 0;
}

void JanelaPrincipal::cancelar_fechamento() {
    glfwSetWindowShouldClose(janela_, GLFW_FALSE);
}

bool JanelaPrincipal::passo(const std::function<void()>& desenhar, bool esperar) {
    using Relogio = PedidosDeRepintura::Relogio;
    ImGui::SetCurrentContext(contexto_);
    if (fechada()) {
        return false;
    }
    const bool extra = !esperar || quadros_extras_ > 0;
    if (quadros_extras_ > 0) {
        --quadros_extras_;
    }
    const EsperaDoLaco espera = espera_do_laco(repintura_->proximo(), Relogio::now(), extra);
    // Input may have come: ImGui settles hover and layout one frame after the input that changed them. A
    // timer that fell due, or a repaint asked by the program, brought none; whatever that frame changes, the
    // settling below draws out.
    bool talvez_entrada = false;
    switch (espera.modo) {
    case EsperaDoLaco::Modo::Nenhuma:
        glfwPollEvents();
        break;
    case EsperaDoLaco::Modo::AtePrazo:
        // GLFW refuses a timeout that is not positive; a deadline reached meanwhile is a short wait.
        glfwWaitEventsTimeout(std::max(1e-4, std::chrono::duration<double>(espera.ate - Relogio::now()).count()));
        talvez_entrada = Relogio::now() < espera.ate;
        break;
    case EsperaDoLaco::Modo::SemPrazo:
        glfwWaitEvents();
        talvez_entrada = true;
        break;
    }
    if (!extra) {
        if (talvez_entrada) quadros_extras_ = 1;
        assentamento_.acordou(talvez_entrada);
    }
    if (fechada()) {
        return false;
    }
    repintura_->atendidos_ate(Relogio::now());

    preparar_fontes();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    if (desenhar) {
        desenhar();
    }
    ImGui::Render();
    int w = 0;
    int h = 0;
    glfwGetFramebufferSize(janela_, &w, &h);
    const std::uint64_t marca = marca_do_desenho(ImGui::GetDrawData());
    if (assentamento_.outro_quadro(marca)) {
        quadros_extras_ = std::max(quadros_extras_, 1);
    }
    // A frame that only ran the program's timed work (a live snapshot asked every second) and draws exactly what
    // the screen already shows is not rasterised again: on a software renderer that is most of an idle
    // window's cost.
    if (!tela_suja_ && !captura_pedida_ && na_tela_ == std::tuple{marca, w, h}) {
        return true;
    }
    glViewport(0, 0, w, h);
    glClearColor(fundo_.x, fundo_.y, fundo_.z, fundo_.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    na_tela_ = std::tuple{marca, w, h};
    tela_suja_ = false;
    ++apresentados_;
    if (captura_pedida_) {
        captura_pedida_ = false;
        captura_ = ler_framebuffer(w, h);
    }
    glfwSwapBuffers(janela_);
    return true;
}

void JanelaPrincipal::rodar(const std::function<void()>& desenhar) {
    while (passo(desenhar)) {
    }
}

void JanelaPrincipal::mudar_titulo(std::string_view titulo) {
    if (titulo == titulo_) {
        return;
    }
    titulo_ = titulo;
    glfwSetWindowTitle(janela_, titulo_.c_str());
}

void JanelaPrincipal::mudar_escala(float escala) {
    const float nova = limitar_escala(escala);
    if (nova != escala_pedida_) {
        escala_pedida_ = nova;
        repintura_->repintar_agora();
    }
}

std::optional<Imagem> JanelaPrincipal::tomar_captura() {
    std::optional<Imagem> c = std::move(captura_);
    captura_.reset();
    return c;
}

}  // namespace qor::app::ui
