#include "renko/montagem.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "caches/renko.hpp"
#include "fmt.hpp"
#include "fita/acervo.hpp"

namespace qor::app::renko {

using namespace std::chrono;
using data::Renko;

std::pair<year_month_day, year_month_day> dias_da_montagem(year_month_day hoje, std::uint32_t dias) {
    const sys_days ultimo = sys_days{hoje} - days{1};
    const std::uint32_t n = dias == 0 ? 1 : dias;
    return {year_month_day{ultimo - days{n - 1}}, year_month_day{ultimo}};
}

double menor_passo(std::uint32_t dias) {
    return double(std::max<std::uint32_t>(dias, 1)) * kPercursoDoDiaAgitado / double(Renko::kMaximoDeTijolos);
}

std::optional<std::string> recusa_do_passo(double passo, std::uint32_t dias) {
    if (!(passo > 0.0) || !std::isfinite(passo)) return "O tijolo tem de ser maior que zero.";
    const std::uint32_t n = std::max<std::uint32_t>(dias, 1);
    const double menor = menor_passo(n);
    if (passo >= menor) return std::nullopt;
    // A single day is the least a series reads: fewer days is no way out there.
    return fmt::format(
        "Tijolo de {} pts em {} {} pode passar de {} tijolos, o máximo de uma série: use pelo menos {} pts{}.",
        core::formatar_numero(passo, passo < 1.0 ? 2 : 1), n, n == 1 ? "dia" : "dias",
        core::formatar_numero(double(Renko::kMaximoDeTijolos), 0), core::formatar_numero(menor, menor < 1.0 ? 2 : 1),
        n == 1 ? "" : " ou menos dias");
}

std::string texto_serie_cheia(std::uint32_t dias) {
    return fmt::format("a série chegou a {} tijolos, o máximo: monte com um tijolo maior{}",
                       core::formatar_numero(double(Renko::kMaximoDeTijolos), 0), dias <= 1 ? "" : " ou menos dias");
}

std::string texto_nada_publicado(year_month_day primeiro, year_month_day ultimo) {
    const auto dia = [](year_month_day d) {
        return fmt::format("{:02}/{:02}/{}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
    };
    if (primeiro == ultimo) return fmt::format("a Binance ainda não publicou a fita de {}, o dia pedido", dia(primeiro));
    return fmt::format("a Binance ainda não publicou nenhum dia da fita de {} a {}, o período pedido", dia(primeiro),
                       dia(ultimo));
}

std::expected<std::uint64_t, data::ErroDados> remendar_com_candles(Renko& serie, bool perp, data::json::DataHora desde,
                                                                  const FonteDeCandles& candles,
                                                                  std::uint64_t& descartados) {
    if (!candles) return 0;
    auto lidos = candles(perp, desde);
    if (!lidos) return std::unexpected(std::move(lidos.error()));
    std::uint64_t feitos = 0;
    for (const data::Candle& c : *lidos) {
        const data::json::DataHora abertura = time_point_cast<nanoseconds>(c.hora);
        if (abertura < desde) continue;
        serie.aproximado = true;
        const bool sobe = !(c.abertura > c.fechamento);
        for (double preco : {c.abertura, sobe ? c.minima : c.maxima, sobe ? c.maxima : c.minima, c.fechamento}) {
            feitos += data::fita::alimentar(serie, preco, abertura, descartados);
        }
        serie.aproximado = false;
    }
    return feitos;
}

void montar_serie(const ParametrosMontagem& p, const Canal<MensagemMontagem>::Remetente& saida) {
    const auto dias = sys_days{p.ultimo} - sys_days{p.primeiro} + days{1};
    const auto n_dias = std::uint32_t(std::max<std::int64_t>(dias.count(), 1));
    if (auto recusa = recusa_do_passo(p.passo, n_dias)) {
        (void)saida.enviar(MensagemMontagem::Falhou{std::move(*recusa)});
        return;
    }
    const auto caminho = data::caminho_cache_renko(p.pasta, "perp", p.passo, p.reversao);
    Renko serie;
    year_month_day de = p.primeiro;
    sys_days inicio = sys_days{p.primeiro};
    sys_days ja_lido = sys_days{p.ultimo};
    auto guardado = data::ler_cache_renko(caminho, p.passo, p.reversao);
    if (guardado && sys_days{guardado->de} <= sys_days{p.primeiro}) {
        (void)saida.enviar(MensagemMontagem::DoCache{guardado->renko.tijolos, guardado->ate});
        serie = std::move(guardado->renko);
        de = guardado->de;
        inicio = sys_days{guardado->ate} + days{1};
        // A clock set back must not shrink what the cache says it holds: those days would be
        // read into the series twice by a later build.
        ja_lido = std::max(ja_lido, sys_days{guardado->ate});
    } else {
        serie = Renko::novo(p.passo, p.reversao);
    }
    auto lido = data::fita::ler_dia_do_acervo(
        serie, true, year_month_day{inicio}, p.ultimo, p.pasta,
        [&](std::uint64_t tijolos, year_month_day dia) { (void)saida.enviar(MensagemMontagem::Progresso{tijolos, dia}); }, p.acervo);
    if (!lido) {
        (void)saida.enviar(MensagemMontagem::Falhou{lido.error().texto()});
        return;
    }
    // A full series is refused whole, and not cached: it would stand for days it does not hold.
    if (serie.cheia()) {
        (void)saida.enviar(MensagemMontagem::Falhou{texto_serie_cheia(n_dias)});
        return;
    }
    std::uint64_t descartados = lido->descartados;
    // A day the exchange has not published yet is read by the next build, not skipped for good:
    // the cache covers only up to the day before the first missing one, and is not written when a
    // missing day lies between days that were read (the series would have a hole it cannot fill).
    const std::vector<year_month_day>& ausentes = lido->ausentes;
    year_month_day ate{ja_lido};
    bool gravar = true;
    if (!ausentes.empty()) {
        const sys_days primeiro_ausente = sys_days{ausentes.front()};
        const auto dias_depois = sys_days{p.ultimo} - primeiro_ausente;
        const bool so_no_fim = ausentes.size() == std::size_t(dias_depois.count() + 1);
        ate = year_month_day{primeiro_ausente - days{1}};
        gravar = so_no_fim && sys_days{ate} >= sys_days{de};
    }
    if (gravar) data::gravar_cache_renko(caminho, serie, de, ate);
    // Nothing from a cache and not one day of the archive: an empty series would read as a market that
    // never moved.
    if (serie.tijolos.empty() && !ausentes.empty() && sys_days{ausentes.front()} <= sys_days{p.primeiro} &&
        ausentes.size() == std::size_t((sys_days{p.ultimo} - sys_days{p.primeiro}).count() + 1)) {
        (void)saida.enviar(MensagemMontagem::Falhou{texto_nada_publicado(p.primeiro, p.ultimo)});
        return;
    }
    if (!serie.tijolos.empty()) {
        auto remendo = remendar_com_candles(serie, true, serie.tijolos.back().fim, p.candles, descartados);
        if (!remendo) {
            (void)saida.enviar(
                MensagemMontagem::Falhou{fmt::format("acervo lido, mas o remendo até agora falhou: {}", remendo.error().texto())});
            return;
        }
        if (serie.cheia()) {
            (void)saida.enviar(MensagemMontagem::Falhou{texto_serie_cheia(n_dias)});
            return;
        }
    }
    (void)saida.enviar(MensagemMontagem::Pronta{std::move(serie), descartados});
}

}  // namespace qor::app::renko
