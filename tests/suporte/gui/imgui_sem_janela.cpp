/*
 * Runs ImGui frames without a window, so a test can feed input and read back what was drawn. The
 * constructor takes a font atlas kept for the whole run and makes a context on it. The input
 * methods only write to that context's ImGuiIO, and the next frame consumes it. Gestures chain
 * input and frames; a frame ends in Render, which leaves the draw data that the colour queries
 * scan.
 */
#include "gui/imgui_sem_janela.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "ui/fontes.hpp"

namespace qor::teste {
namespace {

// Rasterising every size takes a while: one atlas, built once, serves every headless context of the run.
struct AtlasCompartilhado {
    ImFontAtlas atlas;
    app::ui::Fontes fontes;
    bool carregado = false;

    AtlasCompartilhado(app::ui::ConjuntoDeFontes conjunto, float escala) {
        auto f = app::ui::carregar_fontes(atlas, escala, conjunto);
        if (!f) {
            std::cerr << "fontes: " << f.error() << '\n';
            // A failed load still leaves a usable atlas: ImGui's own font stands in and
            // `carregado` stays false, which the constructor passes on to the UI state.
            atlas.AddFontDefault();
        } else {
            fontes = *f;
            carregado = true;
        }
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Asking for the pixels is what builds the atlas; with no renderer backend to do it,
        // NewFrame would find it unbuilt. The pixels themselves go unused.
        atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    }
};

// At zoom 1 the flag picks one of two sets, each built on first use. Any other zoom ignores the
// flag and gets the complete set, keyed by the exact float.
AtlasCompartilhado& atlas_compartilhado(bool todas_as_fontes, float escala) {
    if (escala == 1.0f) {
        if (todas_as_fontes) {
            static AtlasCompartilhado completo(app::ui::ConjuntoDeFontes::Completo, 1.0f);
            return completo;
        }
        static AtlasCompartilhado leve(app::ui::ConjuntoDeFontes::Leve, 1.0f);
        return leve;
    }
    // Other zooms, each built once (every size, as the window rasterises them).
    static std::map<float, std::unique_ptr<AtlasCompartilhado>> outros;
    auto& a = outros[escala];
    if (!a) {
        a = std::make_unique<AtlasCompartilhado>(app::ui::ConjuntoDeFontes::Completo, escala);
    }
    return *a;
}

}  // namespace

ImguiSemJanela::ImguiSemJanela(ImVec2 tela, bool tema_escuro, bool todas_as_fontes, float escala)
    : tema_escuro_(tema_escuro) {
    AtlasCompartilhado& a = atlas_compartilhado(todas_as_fontes, escala);
    anterior_ = ImGui::GetCurrentContext();
    contexto_ = ImGui::CreateContext(&a.atlas);
    ImGui::SetCurrentContext(contexto_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = tela;
    io.DeltaTime = 1.0f / 60.0f;
    estado_.fontes = a.fontes;
    estado_.fontes_carregadas = a.carregado;
    estado_.escala = escala;
    // The window's backend fills the key map; here each key is its own index.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        io.KeyMap[k] = k;
    }
    app::ui::instalar_estado_da_ui(&estado_);
}

// Contexts nest: the one current at construction comes back, so objects must go in the reverse
// order of their creation. The atlas was passed in, so DestroyContext leaves it for the next
// context.
ImguiSemJanela::~ImguiSemJanela() {
    ImGui::SetCurrentContext(contexto_);
    app::ui::instalar_estado_da_ui(nullptr);
    ImGui::DestroyContext(contexto_);
    ImGui::SetCurrentContext(anterior_);
}

void ImguiSemJanela::quadro_livre(const std::function<void()>& desenhar) {
    ImGui::SetCurrentContext(contexto_);
    ImGui::NewFrame();
    app::ui::aplicar_tema(estado_, tema_escuro_);
    if (desenhar) {
        desenhar();
    }
    ImGui::Render();
    // rolar adds up turns until a frame runs, and this ends them: two calls of rolar(1) before a
    // frame scroll it by 2, the next by 0.
    ImGui::GetIO().MouseWheel = 0.0f;
}

void ImguiSemJanela::quadro(const std::function<void()>& desenhar) {
    quadro_livre([&] {
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("teste", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        if (desenhar) {
            desenhar();
        }
        ImGui::End();
    });
}

void ImguiSemJanela::mover(ImVec2 p) {
    ImGui::SetCurrentContext(contexto_);
    ImGui::GetIO().MousePos = p;
}

void ImguiSemJanela::apertar(int botao) {
    ImGui::SetCurrentContext(contexto_);
    ImGui::GetIO().MouseDown[botao] = true;
}

void ImguiSemJanela::soltar(int botao) {
    ImGui::SetCurrentContext(contexto_);
    ImGui::GetIO().MouseDown[botao] = false;
}

void ImguiSemJanela::rolar(float dentes) {
    ImGui::SetCurrentContext(contexto_);
    ImGui::GetIO().MouseWheel += dentes;
}

void ImguiSemJanela::tecla(ImGuiKey_ tecla, bool descida) {
    ImGui::SetCurrentContext(contexto_);
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[io.KeyMap[tecla]] = descida;
}

void ImguiSemJanela::clicar(ImVec2 p, const std::function<void()>& desenhar) {
    clicar_com(p, [&] { quadro(desenhar); });
}

void ImguiSemJanela::clicar_com(ImVec2 p, const std::function<void()>& um_quadro) {
    mover(p);
    // ImGui works out what is hovered frame by frame, so the pointer rests over the target for one
    // frame before the press.
    um_quadro();
    apertar();
    um_quadro();
    soltar();
    um_quadro();
}

void ImguiSemJanela::digitar(ImVec2 p, std::string_view texto, const std::function<void()>& desenhar) {
    clicar(p, desenhar);
    // The text field takes the keyboard over the next frames.
    quadro(desenhar);
    quadro(desenhar);
    const std::string t(texto);
    // Characters wait in ImGui's queue for one frame only, so the field must already be active
    // here or the text is lost.
    ImGui::GetIO().AddInputCharactersUTF8(t.c_str());
    quadro(desenhar);
    tecla(ImGuiKey_Enter, true);
    quadro(desenhar);
    tecla(ImGuiKey_Enter, false);
    quadro(desenhar);
}

void ImguiSemJanela::arrastar(ImVec2 de, ImVec2 para, const std::function<void()>& desenhar, int passos) {
    mover(de);
    quadro(desenhar);
    apertar();
    quadro(desenhar);
    passos = std::max(passos, 1);
    for (int i = 1; i <= passos; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(passos);
        // With 4 steps from x = 0 to 100 the pointer stops at 25, 50, 75 and 100; the last t is
        // exactly 1, so the release happens on `para`.
        mover({de.x + (para.x - de.x) * t, de.y + (para.y - de.y) * t});
        quadro(desenhar);
    }
    soltar();
    quadro(desenhar);
}

std::vector<ImU32> ImguiSemJanela::cores_desenhadas() const {
    std::vector<ImU32> cores;
    ImGui::SetCurrentContext(contexto_);
    const ImDrawData* d = ImGui::GetDrawData();
    if (d == nullptr) {
        return cores;
    }
    for (int i = 0; i < d->CmdListsCount; ++i) {
        for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) {
            cores.push_back(v.col);
        }
    }
    return cores;
}

bool ImguiSemJanela::desenhou_cor(ImU32 cor) const {
    const auto cores = cores_desenhadas();
    return std::find(cores.begin(), cores.end(), cor) != cores.end();
}

bool ImguiSemJanela::desenhou_cor(ImU32 cor, ImVec2 min, ImVec2 max) const {
    ImGui::SetCurrentContext(contexto_);
    const ImDrawData* d = ImGui::GetDrawData();
    if (d == nullptr) {
        return false;
    }
    for (int i = 0; i < d->CmdListsCount; ++i) {
        for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) {
            // Edges count as inside. Only vertices are tested: a filled shape that covers the area
            // with its corners outside does not match.
            if (v.col == cor && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace qor::teste
