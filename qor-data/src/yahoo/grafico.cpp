/*
 * Walks a parsed chart reply and turns its entries into typed values or nothing, so that readers
 * can skip a bad position instead of failing. The pointers it returns lead into the caller's
 * document and hold while that document lives unchanged.
 */
#include "yahoo/grafico.hpp"

#include <limits>
#include <variant>

namespace qor::data::grafico {

using namespace std::chrono;

namespace {

const json::Valor* primeiro(const json::Valor* v) {
    if (!v) return nullptr;
    const auto* l = v->como_lista();
    return (l && !l->empty()) ? &l->front() : nullptr;
}

constexpr std::int64_t kFuso = 10800;
// The ends of the calendar in days since 1970, compared as plain integers before any date is
// built.
const std::int64_t kPrimeiroDia = local_days{year{-32767} / January / 1}.time_since_epoch().count();
const std::int64_t kUltimoDia = local_days{year{32767} / December / 31}.time_since_epoch().count();

}  // namespace

const json::Valor* resultado(const json::Valor& raiz) {
    const auto* chart = raiz.membro("chart");
    return chart ? primeiro(chart->membro("result")) : nullptr;
}

const json::Valor* indicador(const json::Valor& resultado, std::string_view nome) {
    const auto* indicadores = resultado.membro("indicators");
    return indicadores ? primeiro(indicadores->membro(nome)) : nullptr;
}

const json::Valor::Lista* lista(const json::Valor& objeto, std::string_view chave) {
    const auto* v = objeto.membro(chave);
    return v ? v->como_lista() : nullptr;
}

std::optional<double> numero_em(const json::Valor::Lista& lista, std::size_t i) {
    if (i >= lista.size()) return std::nullopt;
    return lista[i].como_numero();
}

std::optional<std::int64_t> inteiro_em(const json::Valor::Lista& lista, std::size_t i) {
    if (i >= lista.size()) return std::nullopt;
    const auto& d = lista[i].dado();
    if (const auto* u = std::get_if<std::uint64_t>(&d)) {
        // A larger value would turn negative in the cast below.
        if (*u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(*u);
    }
    if (const auto* s = std::get_if<std::int64_t>(&d)) return *s;
    return std::nullopt;
}

std::optional<local_seconds> hora_de_mercado(std::int64_t unix) {
    // Closer to the minimum than this, the subtraction below would overflow.
    if (unix < std::numeric_limits<std::int64_t>::min() + kFuso) return std::nullopt;
    const std::int64_t t = unix - kFuso;
    // Floor division, so that a time before 1970 falls on its own day.
    std::int64_t dia = t / 86400;
    std::int64_t segundo = t % 86400;
    // Unix time 0 gives t = −10 800, so day 0 and second −10 800 become day −1 and second 75 600:
    // 21:00 on 31 December 1969.
    if (segundo < 0) {
        segundo += 86400;
        --dia;
    }
    if (dia < kPrimeiroDia || dia > kUltimoDia) return std::nullopt;
    return local_days{days{dia}} + seconds{segundo};
}

}  // namespace qor::data::grafico
