/*
 * Builds a renko series one price at a time and moves it to and from JSON. The first accepted
 * price only sets the edge; each later one is measured against that edge and may append several
 * bricks or none. Between bricks the series collects the highest and lowest price, which become
 * the wick of the next brick. The edge, direction and extremes are saved along with the bricks, so
 * a series read back goes on from where it stopped. Prices must be fed in time order, since each
 * brick depends on those before it.
 */
#include "renko/serie.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/registro.hpp"

namespace qor::data {

namespace js = json;

namespace {

// The position of a name is the case number in the reading switch and the bit in the mask of
// required keys, so all three must change together.
constexpr std::string_view kCamposRenko[] = {"passo", "reversao", "borda", "dir",       "alto",
                                             "baixo", "hora",     "ultimo", "aproximado", "tijolos"};
constexpr std::string_view kCamposTijolo[] = {"abre", "alto", "baixo", "fecha", "subiu", "fim", "aproximado"};

using js::guardar;

js::Resultado<Tijolo> ler_tijolo(js::Leitor& l) {
    Tijolo t;
    auto vistos = js::ler_registro(l, "struct Tijolo", kCamposTijolo, js::todos_os_campos(7),
                                   [&](std::size_t i) -> js::Resultado<void> {
                                       switch (i) {
                                           case 0: return guardar(l.ler_numero_estrito(), t.abre);
                                           case 1: return guardar(l.ler_numero_estrito(), t.alto);
                                           case 2: return guardar(l.ler_numero_estrito(), t.baixo);
                                           case 3: return guardar(l.ler_numero_estrito(), t.fecha);
                                           case 4: return guardar(l.ler_booleano(), t.subiu);
                                           case 5: return guardar(l.ler_data_hora(), t.fim);
                                           default: return guardar(l.ler_booleano(), t.aproximado);
                                       }
                                   });
    if (!vistos) return std::unexpected(vistos.error());
    return t;
}

}  // namespace

Renko Renko::novo(double passo, std::uint32_t reversao) {
    Renko r;
    // The test is also false for NaN. A NaN height makes `adicionar_preco` refuse every price, so
    // such a series stays empty.
    r.passo = passo > 0.0 ? passo : std::numeric_limits<double>::quiet_NaN();
    r.reversao = reversao == 0 ? 1 : reversao;
    r.alto = std::numeric_limits<double>::lowest();
    r.baixo = std::numeric_limits<double>::max();
    return r;
}

std::size_t Renko::adicionar_preco(double preco, json::DataHora quando) {
    // A zero or negative price is a broken quote, never a trade: taken in, it would drag the
    // series down by hundreds of bricks that no later price undoes.
    if (!std::isfinite(preco) || !(preco > 0.0) || !std::isfinite(passo)) return 0;
    hora = quando;
    ultimo = preco;
    if (!borda) {
        // The edge is aligned to a multiple of the height: with `passo` 10, a first price of 107
        // gives an edge of 100. The first brick then comes at 110 or at 90.
        borda = std::floor(preco / passo) * passo;
        alto = baixo = preco;
        return 0;
    }
    double e = *borda;
    const double r = static_cast<double>(reversao);
    std::size_t feitos = 0;
    for (;;) {
        double de = 0.0;
        double ate = 0.0;
        // One height is enough to go on in the same direction; with `dir` 0 both ways are open.
        // The branches below need `reversao` heights to turn.
        if (dir >= 0 && preco >= e + passo) {
            de = e;
            ate = e + passo;
        } else if (dir <= 0 && preco <= e - passo) {
            de = e;
            ate = e - passo;
        } else if (dir < 0 && preco >= e + r * passo) {
            // A reversal brick is still one height tall and lies at the far end of the distance.
            // With `passo` 10, `reversao` 2 and a rising edge at 100, a price of 80 skips 100 to
            // 90 and makes one brick from 90 to 80.
            de = e + (r - 1.0) * passo;
            ate = e + r * passo;
        } else if (dir > 0 && preco <= e - r * passo) {
            de = e - (r - 1.0) * passo;
            ate = e - r * passo;
        } else {
            break;
        }
        // Tested before `e` moves, so a full list leaves the edge at the close of the last brick.
        if (cheia()) break;
        Tijolo t;
        t.abre = de;
        t.fecha = ate;
        t.alto = std::max(de, ate);
        t.baixo = std::min(de, ate);
        // With `passo` 10, prices 107, 96 and 112 make one brick from 100 to 110 whose `baixo` is
        // 96, the low seen on the way.
        if (feitos == 0) {
            // Only the first brick of a move carries the wick seen since the previous brick.
            t.alto = std::max(t.alto, alto);
            t.baixo = std::min(t.baixo, baixo);
        }
        t.subiu = ate > de;
        t.fim = quando;
        t.aproximado = aproximado;
        tijolos.push_back(t);
        ++feitos;
        dir = t.subiu ? 1 : -1;
        e = ate;
    }
    borda = e;
    if (feitos > 0) {
        // The wick range restarts at this price, or the next brick would show extremes that belong
        // to bricks already made.
        alto = baixo = preco;
    } else {
        alto = std::max(alto, preco);
        baixo = std::min(baixo, preco);
    }
    return feitos;
}

void Renko::serializar(js::Escritor& e) const {
    // An absent value is written as null instead of leaving its key out; the reader takes it back
    // as absent.
    const auto opcional = [&](const std::optional<double>& v) {
        if (v) {
            e.numero(*v);
        } else {
            e.nulo();
        }
    };
    e.abrir_objeto();
    e.chave("passo");
    e.numero(passo);
    e.chave("reversao");
    e.inteiro_sem_sinal(reversao);
    e.chave("borda");
    opcional(borda);
    e.chave("dir");
    e.inteiro(dir);
    e.chave("alto");
    e.numero(alto);
    e.chave("baixo");
    e.numero(baixo);
    e.chave("hora");
    if (hora) {
        e.data_hora(*hora);
    } else {
        e.nulo();
    }
    e.chave("ultimo");
    opcional(ultimo);
    e.chave("aproximado");
    e.booleano(aproximado);
    e.chave("tijolos");
    e.abrir_lista();
    for (const Tijolo& t : tijolos) {
        e.abrir_objeto();
        e.chave("abre");
        e.numero(t.abre);
        e.chave("alto");
        e.numero(t.alto);
        e.chave("baixo");
        e.numero(t.baixo);
        e.chave("fecha");
        e.numero(t.fecha);
        e.chave("subiu");
        e.booleano(t.subiu);
        e.chave("fim");
        e.data_hora(t.fim);
        e.chave("aproximado");
        e.booleano(t.aproximado);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.fechar_objeto();
}

js::Resultado<Renko> Renko::desserializar(js::Leitor& l) {
    Renko r;
    // borda (2), hora (6) and ultimo (7) may be missing.
    constexpr std::uint64_t kObrigatorios = js::todos_os_campos(10) & ~((1ULL << 2) | (1ULL << 6) | (1ULL << 7));
    // Fields go straight into `r`, which is returned only when the whole record was read, so a
    // caller never gets a half-filled series.
    auto vistos = js::ler_registro(l, "struct Renko", kCamposRenko, kObrigatorios,
                                   [&](std::size_t i) -> js::Resultado<void> {
                                       switch (i) {
                                           case 0: return guardar(l.ler_numero_estrito(), r.passo);
                                           case 1: return guardar(l.ler_u32(), r.reversao);
                                           case 2: return guardar(js::ler_numero_opcional(l), r.borda);
                                           case 3: return guardar(l.ler_i8(), r.dir);
                                           case 4: return guardar(l.ler_numero_estrito(), r.alto);
                                           case 5: return guardar(l.ler_numero_estrito(), r.baixo);
                                           case 6: return guardar(js::ler_data_hora_opcional(l), r.hora);
                                           case 7: return guardar(js::ler_numero_opcional(l), r.ultimo);
                                           case 8: return guardar(l.ler_booleano(), r.aproximado);
                                           default:
                                               return guardar(js::ler_lista<Tijolo>(l, ler_tijolo), r.tijolos);
                                       }
                                   });
    if (!vistos) return std::unexpected(vistos.error());
    return r;
}

}  // namespace qor::data
