#include "caches/renko.hpp"

#include <bit>

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "json/registro.hpp"

namespace qor::data {

namespace fs = std::filesystem;
namespace js = json;

namespace {

constexpr std::string_view kCampos[] = {"de", "ate", "renko"};

js::Resultado<Guardado> ler_guardado(js::Leitor& l) {
    Guardado g;
    auto vistos = js::ler_registro(l, "struct Guardado", kCampos, js::todos_os_campos(3),
                                   [&](std::size_t i) -> js::Resultado<void> {
                                       if (i == 2) {
                                           auto r = Renko::desserializar(l);
                                           if (!r) return std::unexpected(r.error());
                                           g.renko = std::move(*r);
                                           return {};
                                       }
                                       auto d = l.ler_data();
                                       if (!d) return std::unexpected(d.error());
                                       (i == 0 ? g.de : g.ate) = *d;
                                       return {};
                                   });
    if (!vistos) return std::unexpected(vistos.error());
    return g;
}

}  // namespace

fs::path caminho_cache_renko(const fs::path& pasta, std::string_view mercado, double passo, std::uint32_t reversao) {
    return pasta / fmt::format("renko-{}-{:016x}-r{}.json", mercado, std::bit_cast<std::uint64_t>(passo), reversao);
}

std::optional<Guardado> ler_cache_renko(const fs::path& caminho, double passo, std::uint32_t reversao) {
    auto texto = ler_arquivo(caminho);
    if (!texto) return std::nullopt;
    auto g = js::ler_documento<Guardado>(*texto, ler_guardado);
    if (!g) return std::nullopt;
    if (!(g->renko.passo == passo) || g->renko.reversao != reversao) return std::nullopt;
    return std::move(*g);
}

void gravar_cache_renko(const fs::path& caminho, const Renko& renko, std::chrono::year_month_day de,
                        std::chrono::year_month_day ate) {
    std::error_code ec;
    if (caminho.has_parent_path()) {
        fs::create_directories(caminho.parent_path(), ec);
        if (ec) return;
    }
    js::Escritor e{js::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("de");
    e.data(de);
    e.chave("ate");
    e.data(ate);
    e.chave("renko");
    renko.serializar(e);
    e.fechar_objeto();
    OpcoesGravacao opcoes;
    opcoes.temporario = fs::path(caminho).replace_extension("parcial");
    opcoes.sincronizar = false;
    opcoes.apagar_temporario_na_falha = false;
    (void)gravar_atomico(caminho, std::move(e).texto(), opcoes);
}

}  // namespace qor::data
