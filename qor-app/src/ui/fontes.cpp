#include "ui/fontes.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include <stb/stb_truetype.h>

namespace qor::app::ui {
namespace {

// Latin with Portuguese accents, the punctuation the texts use ("—", "…", "·", quotes), a few arithmetic
// signs and the arrows and marks that tables and charts show.
constexpr ImWchar FAIXAS[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1
    0x0100, 0x017F,  // Latin Extended-A
    0x2010, 0x2027,  // dashes, quotes, bullet, ellipsis
    0x2030, 0x203A,  // per mille, angle quotes
    0x20AC, 0x20AC,  // euro
    0x2190, 0x21AA,  // arrows, ↩
    0x2212, 0x2212,  // minus
    0x2248, 0x2248,  // almost equal
    0x2260, 0x2265,  // not equal, less/greater or equal
    0x23F4, 0x23F7,  // ⏴ ⏵ ⏶ ⏷
    0x25B2, 0x25C0,  // ▲ △ ▶ ▼ ◀
    0x25CF, 0x25CF,  // ●
    0x2713, 0x2717,  // ✓ ✗
    0,
};

std::string achar(std::initializer_list<const char*> caminhos) {
    for (const char* c : caminhos) {
        std::error_code erro;
        if (std::filesystem::is_regular_file(c, erro)) {
            return c;
        }
    }
    return {};
}

std::shared_ptr<const std::vector<unsigned char>> ler(const std::string& caminho) {
    std::error_code erro;
    const auto tamanho = std::filesystem::file_size(caminho, erro);
    if (erro) {
        return nullptr;
    }
    std::vector<unsigned char> dados(static_cast<std::size_t>(tamanho));
    std::ifstream entrada(caminho, std::ios::binary);
    if (!entrada.read(reinterpret_cast<char*>(dados.data()), static_cast<std::streamsize>(dados.size()))) {
        return nullptr;
    }
    return std::make_shared<const std::vector<unsigned char>>(std::move(dados));
}

}  // namespace

std::expected<ArquivosDeFonte, std::string> arquivos_de_fonte() {
    ArquivosDeFonte a;
    a.sans = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    a.negrito = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    a.mono = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"});
    a.simbolos = achar({"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                        "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf",
                        "/usr/share/fonts/truetype/symbola/Symbola.ttf"});
    if (a.sans.empty() || a.negrito.empty() || a.mono.empty()) {
        return std::unexpected(std::string("fonte DejaVu não encontrada (pacote fonts-dejavu-core)"));
    }
    if (a.simbolos.empty()) {
        return std::unexpected(std::string("fonte Symbola não encontrada (pacote fonts-symbola)"));
    }
    return a;
}

std::expected<Fontes, std::string> carregar_fontes(ImFontAtlas& atlas, float escala, ConjuntoDeFontes conjunto) {
    const auto encontrados = arquivos_de_fonte();
    if (!encontrados) {
        return std::unexpected(encontrados.error());
    }
    const ArquivosDeFonte& a = *encontrados;
    if (!(escala > 0.0f) || !std::isfinite(escala)) {
        escala = 1.0f;
    }

    Fontes f;
    f.escala = escala;
    // Each file is read once, whatever the number of sizes made from it.
    for (const std::string* arquivo : {&a.sans, &a.negrito, &a.mono, &a.simbolos}) {
        auto dados = ler(*arquivo);
        if (!dados || dados->empty()) {
            return std::unexpected("não consegui ler a fonte " + *arquivo);
        }
        f.arquivos.push_back(std::move(dados));
    }
    const auto& dados_simbolos = *f.arquivos[3];
    // Symbola only fills what each DejaVu face lacks (the sort arrows, a few marks): merging just those
    // glyphs keeps the symbol font's thousands of others out of every size.
    for (std::size_t i = 0; i < 3; ++i) {
        f.faixas.push_back(std::make_shared<const std::vector<ImWchar>>(faixas_ausentes(*f.arquivos[i], FAIXAS)));
    }

    atlas.Clear();
    const auto adicionar = [&](const std::vector<unsigned char>& dados, float tamanho, bool mesclar,
                               const ImWchar* faixas) {
        ImFontConfig c;
        // Lent as owned so that ImGui does not copy the file for each size (it copies what it is lent as not
        // owned), and marked not owned right after, so that it never frees it: `Fontes` keeps the data.
        c.FontDataOwnedByAtlas = true;
        c.MergeMode = mesclar;
        c.OversampleH = 2;
        c.OversampleV = 1;
        // ImGui only reads the data it is lent.
        ImFont* fonte = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(dados.data()),
                                                   static_cast<int>(dados.size()), tamanho * escala, &c, faixas);
        if (!atlas.ConfigData.empty()) atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        return fonte;
    };
    const auto carregar = [&](std::size_t face, float tamanho) -> ImFont* {
        ImFont* fonte = adicionar(*f.arquivos[face], tamanho, false, FAIXAS);
        if (fonte == nullptr) {
            return nullptr;
        }
        const ImWchar* faltam = f.faixas[face]->data();
        // Merged glyphs never replace DejaVu's own: Symbola only fills the gaps.
        if (faltam[0] != 0 && adicionar(dados_simbolos, tamanho, true, faltam) == nullptr) {
            return nullptr;
        }
        return fonte;
    };
    const auto pedido = [conjunto](std::size_t i) {
        return conjunto == ConjuntoDeFontes::Completo || TAMANHOS_DE_TEXTO[i] == TAMANHO_DO_CORPO ||
               TAMANHOS_DE_TEXTO[i] == 12.0f;
    };
    // The body size goes first so that it is the atlas' default font.
    std::size_t corpo = 0;
    for (std::size_t i = 0; i < TAMANHOS_DE_TEXTO.size(); ++i) {
        if (TAMANHOS_DE_TEXTO[i] == TAMANHO_DO_CORPO) {
            corpo = i;
        }
    }
    f.regular[corpo] = carregar(0, TAMANHOS_DE_TEXTO[corpo]);
    for (std::size_t i = 0; i < TAMANHOS_DE_TEXTO.size(); ++i) {
        if (!pedido(i)) {
            continue;
        }
        if (i != corpo) {
            f.regular[i] = carregar(0, TAMANHOS_DE_TEXTO[i]);
        }
        f.negrito[i] = carregar(1, TAMANHOS_DE_TEXTO[i]);
        if (f.regular[i] == nullptr || f.negrito[i] == nullptr) {
            return std::unexpected(std::string("não consegui carregar as fontes"));
        }
    }
    f.mono = carregar(2, TAMANHO_MONO);
    if (f.mono == nullptr) {
        return std::unexpected(std::string("não consegui carregar as fontes"));
    }
    return f;
}

void soltar_entrada(ImFontAtlas& atlas, Fontes& f) {
    atlas.ClearInputData();
    atlas.ClearTexData();
    f.arquivos.clear();
    f.faixas.clear();
}

std::vector<ImWchar> faixas_ausentes(const std::vector<unsigned char>& dados, const ImWchar* faixas) {
    std::vector<ImWchar> r;
    stbtt_fontinfo fonte{};
    const int inicio = stbtt_GetFontOffsetForIndex(dados.data(), 0);
    if (inicio < 0 || stbtt_InitFont(&fonte, dados.data(), inicio) == 0) {
        // Unreadable here: ImGui will say so when it builds; ask the fallback for every range meanwhile.
        for (const ImWchar* p = faixas; *p != 0; ++p) r.push_back(*p);
        r.push_back(0);
        return r;
    }
    for (const ImWchar* p = faixas; p[0] != 0 && p[1] != 0; p += 2) {
        for (unsigned c = p[0]; c <= p[1]; ++c) {
            if (stbtt_FindGlyphIndex(&fonte, static_cast<int>(c)) != 0) continue;
            const auto w = static_cast<ImWchar>(c);
            if (!r.empty() && r.back() + 1 == w) {
                r.back() = w;  // extends the last range
            } else {
                r.push_back(w);
                r.push_back(w);
            }
        }
    }
    r.push_back(0);
    return r;
}

ImFont* fonte_mais_proxima(const Fontes& f, float tamanho, bool negrito) {
    const auto& lista = negrito ? f.negrito : f.regular;
    ImFont* melhor = nullptr;
    float distancia = 0.0f;
    for (std::size_t i = 0; i < TAMANHOS_DE_TEXTO.size(); ++i) {
        const float d = std::fabs(TAMANHOS_DE_TEXTO[i] - tamanho);
        if (lista[i] != nullptr && (melhor == nullptr || d < distancia)) {
            melhor = lista[i];
            distancia = d;
        }
    }
    return melhor;
}

}  // namespace qor::app::ui
