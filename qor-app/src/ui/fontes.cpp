#include "ui/fontes.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>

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

std::expected<Fontes, std::string> carregar_fontes(ImFontAtlas& atlas, float escala, ConjuntoDeFontes conjunto) {
    const std::string sans = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    const std::string negrito = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    const std::string mono = achar({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"});
    const std::string simbolos = achar({"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                                        "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf",
                                        "/usr/share/fonts/truetype/symbola/Symbola.ttf"});
    if (sans.empty() || negrito.empty() || mono.empty()) {
        return std::unexpected(std::string("fonte DejaVu não encontrada (pacote fonts-dejavu-core)"));
    }
    if (simbolos.empty()) {
        return std::unexpected(std::string("fonte Symbola não encontrada (pacote fonts-symbola)"));
    }
    if (!(escala > 0.0f) || !std::isfinite(escala)) {
        escala = 1.0f;
    }

    Fontes f;
    f.escala = escala;
    // Each file is read once, whatever the number of sizes made from it.
    for (const std::string* arquivo : {&sans, &negrito, &mono, &simbolos}) {
        auto dados = ler(*arquivo);
        if (!dados || dados->empty()) {
            return std::unexpected("não consegui ler a fonte " + *arquivo);
        }
        f.arquivos.push_back(std::move(dados));
    }
    const auto& dados_sans = *f.arquivos[0];
    const auto& dados_negrito = *f.arquivos[1];
    const auto& dados_mono = *f.arquivos[2];
    const auto& dados_simbolos = *f.arquivos[3];

    atlas.Clear();
    const auto adicionar = [&](const std::vector<unsigned char>& dados, float tamanho, bool mesclar) {
        ImFontConfig c;
        c.FontDataOwnedByAtlas = false;
        c.MergeMode = mesclar;
        c.OversampleH = 2;
        c.OversampleV = 1;
        // ImGui only reads the data it is lent.
        return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(dados.data()), static_cast<int>(dados.size()),
                                          tamanho * escala, &c, FAIXAS);
    };
    const auto carregar = [&](const std::vector<unsigned char>& dados, float tamanho) -> ImFont* {
        ImFont* fonte = adicionar(dados, tamanho, false);
        // Merged glyphs never replace DejaVu's own: Symbola only fills the gaps.
        if (fonte == nullptr || adicionar(dados_simbolos, tamanho, true) == nullptr) {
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
    f.regular[corpo] = carregar(dados_sans, TAMANHOS_DE_TEXTO[corpo]);
    for (std::size_t i = 0; i < TAMANHOS_DE_TEXTO.size(); ++i) {
        if (!pedido(i)) {
            continue;
        }
        if (i != corpo) {
            f.regular[i] = carregar(dados_sans, TAMANHOS_DE_TEXTO[i]);
        }
        f.negrito[i] = carregar(dados_negrito, TAMANHOS_DE_TEXTO[i]);
        if (f.regular[i] == nullptr || f.negrito[i] == nullptr) {
            return std::unexpected(std::string("não consegui carregar as fontes"));
        }
    }
    f.mono = carregar(dados_mono, TAMANHO_MONO);
    if (f.mono == nullptr) {
        return std::unexpected(std::string("não consegui carregar as fontes"));
    }
    return f;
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
