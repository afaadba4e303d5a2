/*
 * Keeps a renko series on disk as one compact JSON object with its two dates, and reads it back. A
 * read goes from the file's text to ler_guardado, then through the match on height and reversal
 * and last through serie_coerente. A miss at any of these stages gives the same nullopt, so a
 * caller has one kind of failure to handle. A write builds the whole text in memory before
 * gravar_atomico puts it in place.
 */
#include "caches/renko.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "fita/acervo.hpp"
#include "json/registro.hpp"

namespace qor::data {

namespace fs = std::filesystem;
namespace js = json;

namespace {

// The position of a name here is the index ler_guardado's callback tests: 2 reads the series, 0
// and 1 read dates. A new order here needs the same change there.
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

// Rounding room for comparing prices the construction step computed by adding heights.
double folga(double passo, double x) { return 1e-9 * passo + 1e-12 * std::abs(x); }

bool finito(double x) { return std::isfinite(x); }

}  // namespace

// The checks run from single fields to the list of bricks, and the later ones use passo, borda and
// ultimo as already tested values.
bool serie_coerente(const Renko& r) {
    const double passo = r.passo;
    // The negated test also refuses a NaN height, which a plain passo <= 0.0 would let through.
    if (!(passo > 0.0) || !finito(passo) || r.reversao == 0 || r.cheia()) return false;
    if (r.dir < -1 || r.dir > 1) return false;
    // Without an edge no price has been taken in yet, so anything else that is set contradicts it.
    if (!r.borda) return !r.ultimo && !r.hora && r.tijolos.empty() && r.dir == 0;
    const double borda = *r.borda;
    if (!r.ultimo || !r.hora || !finito(borda) || !fita::preco_plausivel(*r.ultimo, std::nullopt)) return false;
    const double ultimo = *r.ultimo;
    const double rev = static_cast<double>(r.reversao);
    // Every price since the last brick lay short of the next brick on either side, or it would have
    // made one.
    const double acima = borda + passo * (r.dir < 0 ? rev : 1.0) + folga(passo, borda);
    // After a rising brick with passo 10, reversao 2 and borda 100, the next brick up is at 110
    // but a turn down needs 80, so ultimo must lie between 80 and 110. With dir 0 both sides are
    // one height away.
    const double abaixo = borda - passo * (r.dir > 0 ? rev : 1.0) - folga(passo, borda);
    if (!(ultimo < acima && ultimo > abaixo)) return false;
    if (!(r.alto < acima && r.baixo > abaixo && r.baixo <= ultimo && ultimo <= r.alto)) return false;
    if (r.tijolos.empty()) return r.dir == 0;
    const Tijolo& ultimo_tijolo = r.tijolos.back();
    // The last brick must agree with the state the next price starts from: its direction is dir
    // and its close is borda.
    if (r.dir != (ultimo_tijolo.subiu ? 1 : -1) || std::abs(ultimo_tijolo.fecha - borda) > folga(passo, borda)) {
        return false;
    }
    // Brick edges may pass the plausible price limits by a turn plus one height: 30 on each side
    // with passo 10 and rev 2.
    const double menor = fita::kPrecoMinimo - (rev + 1.0) * passo;
    const double maior = fita::kPrecoMaximo + (rev + 1.0) * passo;
    const Tijolo* anterior = nullptr;
    for (const Tijolo& t : r.tijolos) {
        // This comes before the range tests because comparisons with NaN are false, so a NaN edge
        // would pass them.
        if (!finito(t.abre) || !finito(t.fecha) || !finito(t.alto) || !finito(t.baixo)) return false;
        if (t.abre < menor || t.abre > maior || t.fecha < menor || t.fecha > maior) return false;
        const double f = folga(passo, t.abre);
        if (t.subiu != (t.fecha > t.abre) || std::abs(std::abs(t.fecha - t.abre) - passo) > f) return false;
        const double topo = std::max(t.abre, t.fecha);
        const double fundo = std::min(t.abre, t.fecha);
        // Only the first brick of a move carries a wick, and never more than a turn's travel.
        if (t.alto < topo - f || t.alto > topo + rev * passo + f) return false;
        // With passo 10 and rev 2, a brick between 100 and 110 may have its baixo from 80 to 100,
        // give or take the rounding room.
        if (t.baixo > fundo + f || t.baixo < fundo - rev * passo - f) return false;
        if (anterior) {
            // A turn opens rev - 1 heights back from the previous close. With passo 10 and rev 2,
            // a rising brick that closed at 110 is followed by a falling one from 100 to 90, while
            // another rising one opens at 110.
            const double volta = t.subiu == anterior->subiu ? 0.0 : (t.subiu ? 1.0 : -1.0) * (rev - 1.0) * passo;
            if (std::abs(t.abre - (anterior->fecha + volta)) > f) return false;
        }
        anterior = &t;
    }
    return true;
}

// The height goes in as its 64 bits, so two heights that differ only in the last digit get
// different files; 1.0 gives 3ff0000000000000.
fs::path caminho_cache_renko(const fs::path& pasta, std::string_view mercado, double passo, std::uint32_t reversao) {
    return pasta / fmt::format("renko-{}-{:016x}-r{}.json", mercado, std::bit_cast<std::uint64_t>(passo), reversao);
}

std::optional<Guardado> ler_cache_renko(const fs::path& caminho, double passo, std::uint32_t reversao) {
    auto texto = ler_arquivo(caminho);
    if (!texto) return std::nullopt;
    auto g = js::ler_documento<Guardado>(*texto, ler_guardado);
    if (!g) return std::nullopt;
    // Both values are compared with the file's content, not just its name, and before
    // serie_coerente, which walks all the bricks.
    if (!(g->renko.passo == passo) || g->renko.reversao != reversao) return std::nullopt;
    if (!serie_coerente(g->renko)) return std::nullopt;
    return std::move(*g);
}

void gravar_cache_renko(const fs::path& caminho, const Renko& renko, std::chrono::year_month_day de,
                        std::chrono::year_month_day ate) {
    std::error_code ec;
    // A bare file name has no folder to create.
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
    // This name is the same at every write of one cache file, which is why two writes of it must
    // not overlap.
    opcoes.temporario = fs::path(caminho).replace_extension("parcial");
    opcoes.sincronizar = false;
    opcoes.apagar_temporario_na_falha = false;
    (void)gravar_atomico(caminho, std::move(e).texto(), opcoes);
}

}  // namespace qor::data
