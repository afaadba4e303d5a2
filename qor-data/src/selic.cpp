/*
 * Gets the Selic rate of a day from the central bank's series service and keeps the latest one in
 * a small cache file. `buscar_selic` asks for one day at a time, and `taxa_da_resposta` turns the
 * reply into a continuously compounded rate or an error. Only the error for a day without data
 * makes the search step back to the previous session; other errors end it. An optional memory
 * shared between calls, guarded by its own lock, holds the last connection failure. The search
 * does not touch the cache file: `gravar_selic` and `ler_selic` are separate steps for the caller.
 */
#include "selic.hpp"
#include "falhas_de_servico.hpp"

#include <array>
#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "b3/calendario.hpp"
#include "datas.hpp"
#include "http/cliente.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"
#include "json/valor.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

constexpr const char* kFonte = "Selic (Banco Central)";
constexpr const char* kArquivo = "selic-ultima.json";
constexpr const char* kAgente = "qor/0.1.1";

// Both fields stay as the text received, so an error message can quote the value unchanged.
struct Ponto {
    std::string data;
    std::string valor;
};

// A point is an object with the text keys `data` and `valor` (others ignored) or the
// pair [data, valor].
std::optional<Ponto> ler_ponto(const json::Valor& v) {
    if (v.como_objeto()) {
        const auto* d = v.membro("data");
        const auto* x = v.membro("valor");
        if (!d || !x || !d->como_texto() || !x->como_texto()) return std::nullopt;
        return Ponto{*d->como_texto(), *x->como_texto()};
    }
    if (const auto* l = v.como_lista()) {
        if (l->size() != 2 || !(*l)[0].como_texto() || !(*l)[1].como_texto()) return std::nullopt;
        return Ponto{*(*l)[0].como_texto(), *(*l)[1].como_texto()};
    }
    return std::nullopt;
}

// Whether a decimal text that does not fit a double is too large (else too small): the
// power of ten of its first non-zero digit, with the exponent, decides. The text is one that
// std::from_chars read whole.
bool grande_demais(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    const auto e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    long long expoente = 0;
    if (e != std::string_view::npos) {
        std::string_view x = s.substr(e + 1);
        const bool negativo = !x.empty() && x.front() == '-';
        if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
        for (const char c : x) {
            // The cap also keeps `expoente` from overflowing on a very long run of digits.
            expoente = std::min(expoente * 10 + (c - '0'), 1000000000LL);  // far past any double
        }
        if (negativo) expoente = -expoente;
    }
    const auto ponto = mantissa.find('.');
    const auto inteiros = static_cast<long long>(ponto == std::string_view::npos ? mantissa.size() : ponto);
    long long posicao = 0;  // digits met, the point skipped
    for (const char c : mantissa) {
        if (c == '.') continue;
        // For "1e400" this is 1 − 1 − 0 + 400 = 400, too large; for "0.001e-400" it is 1 − 1 − 3 −
        // 400 = −403, too small.
        if (c != '0') return inteiros - 1 - posicao + expoente >= 0;
        ++posicao;
    }
    return false;
}

// A decimal number as usually written, also "inf", "infinity" and "NaN" in any case,
// with an optional sign; the whole text must be the number. A number past the double range
// reads as the infinity of its sign, one too small for it as zero of its sign.
std::optional<double> ler_decimal(std::string_view s) {
    bool mais = false;
    if (!s.empty() && s.front() == '+') {
        mais = true;
        s.remove_prefix(1);
    }
    // `std::from_chars` takes a minus but no plus, so the plus is removed by hand; without this
    // test "+-5" would then read as −5.
    if (s.empty() || (mais && s.front() == '-')) return std::nullopt;
    double v = 0.0;
    const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Checked before the range error, because `from_chars` also reports the end of the number when
    // its value does not fit.
    if (fim != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched here: 0, which would pass for a rate.
        const double sinal = s.front() == '-' ? -1.0 : 1.0;
        return grande_demais(s) ? sinal * std::numeric_limits<double>::infinity() : sinal * 0.0;
    }
    if (ec != std::errc()) return std::nullopt;
    return v;
}

// A text between double quotes, with quote, backslash and control characters escaped.
std::string entre_aspas(std::string_view s) {
    std::string saida = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': saida += "\\\""; break;
            case '\\': saida += "\\\\"; break;
            case '\n': saida += "\\n"; break;
            case '\r': saida += "\\r"; break;
            case '\t': saida += "\\t"; break;
            case '\0': saida += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    saida += fmt::format("\\u{{{:x}}}", c);
                else
                    saida.push_back(static_cast<char>(c));
        }
    }
    saida += "\"";
    return saida;
}

std::string dia_seguinte_br(std::chrono::year_month_day d) {
    // Going through `sys_days` carries the step over the end of a month or year.
    return texto_data_brasileira(std::chrono::sys_days{d} + std::chrono::days{1});
}

}  // namespace

std::string url_sgs(std::string_view endereco, std::uint32_t serie, std::chrono::year_month_day data) {
    // The range ends on the day after `data`, so a reply may hold a second point;
    // `taxa_da_resposta` picks the right one by its date.
    return fmt::format("{}/dados/serie/bcdata.sgs.{}/dados?formato=json&dataInicial={}&dataFinal={}", endereco, serie,
                       texto_data_brasileira(data), dia_seguinte_br(data));
}

std::expected<double, ErroDados> taxa_da_resposta(std::string_view corpo, std::chrono::year_month_day data) {
    corpo = sem_marca_de_ordem(corpo);

    auto valor = json::Valor::ler(corpo);
    if (!valor) return std::unexpected(resposta_ilegivel(kFonte, valor.error().texto()));

    const std::string nao_casa = "a resposta não é a lista de taxas nem um aviso de que não há taxa";
    std::vector<Ponto> pontos;
    if (const auto* lista = valor->como_lista()) {
        for (const auto& e : *lista) {
            auto p = ler_ponto(e);
            // One malformed point rejects the whole reply, even if the wanted day is readable.
            if (!p) return std::unexpected(ErroDados::formato(kFonte, nao_casa));
            pontos.push_back(std::move(*p));
        }
    } else if (valor->como_objeto() && valor->membro("erro")) {
        // An object with the key `erro` counts as a day without a rate, which lets `buscar_selic`
        // try an earlier session.
        return std::unexpected(ErroDados::sem_dados(data));
    } else {
        return std::unexpected(ErroDados::formato(kFonte, nao_casa));
    }

    const std::string procurada = texto_data_brasileira(data);
    for (const auto& p : pontos) {
        if (p.data != procurada) continue;
        std::string texto(aparar(p.valor));
        // "13,65" becomes "13.65"; a text with a thousands point such as "1.234,5" becomes
        // "1.234.5" and is refused as unreadable.
        for (char& c : texto)
            if (c == ',') c = '.';
        const auto v = ler_decimal(texto);
        if (!v)
            return std::unexpected(
                ErroDados::formato(kFonte, fmt::format("taxa ilegível: {} (data {})", entre_aspas(p.valor), p.data)));
        // At −100 % or below the logarithm has no finite value, and NaN fails the comparison too.
        // A rate of 10 % a year gives ln 1.1, about 0.0953.
        if (*v > -100.0 && std::isfinite(*v)) return std::log(1.0 + *v / 100.0);
        // The bank's own text, as the unreadable case shows it: it is what the user can check on its site.
        return std::unexpected(
            ErroDados::formato(kFonte, fmt::format("taxa fora do razoável: {} (data {})", entre_aspas(p.valor), p.data)));
    }
    // Also reached with an empty list or one that holds only other days.
    return std::unexpected(ErroDados::sem_dados(data));
}

std::expected<TaxaSelic, ErroDados> buscar_selic(std::chrono::year_month_day data, unsigned tentativas,
                                                 const ServicoSelic& servico) {
    // Zero attempts still ask once.
    const unsigned n = tentativas == 0 ? 1 : tentativas;
    if (servico.lembranca) {
        // The lock covers only this look at the memory and is released before the request, so a
        // slow reply does not hold up other callers.
        std::lock_guard trava(servico.lembranca->trava);
        const auto& l = *servico.lembranca;
        if (l.falha && servico.agora() - l.quando < servico.esquecer_apos) return std::unexpected(*l.falha);
    }
    // Each turn asks for a different day, not the same one again: three attempts from a Wednesday
    // try Wednesday, Tuesday and Monday when all are sessions.
    for (unsigned k = 1; k <= n; ++k) {
        const std::string url = url_sgs(servico.endereco, kSerieSelic, data);
        auto cliente = http::Cliente::criar({.agente = kAgente, .tempo_conexao = {}, .tempo_total = servico.tempo_total,
                                             .cabecalhos = {}});
        if (!cliente) return std::unexpected(ErroDados::busca(url, cliente.error()));

        bool sem_ponto = false;
        auto resposta = cliente->get(url);
        if (!resposta) {
            auto falha = ErroDados::busca(url, resposta.error().descricao);
            // Only a timeout or a missing connection is remembered, so that later calls fail at
            // once until `esquecer_apos` has passed. An error status or an unreadable reply is
            // not, and the next call asks again.
            if (servico.lembranca && (resposta.error().tempo_esgotado() || resposta.error().sem_conexao())) {
                std::lock_guard trava(servico.lembranca->trava);
                servico.lembranca->falha = falha;
                servico.lembranca->quando = servico.agora();
            }
            return std::unexpected(std::move(falha));
        } else if (resposta->status == 404) {
            sem_ponto = true;
        } else if (resposta->sucesso()) {
            if (aparar(resposta->corpo).empty()) {
                sem_ponto = true;
            } else {
                auto taxa = taxa_da_resposta(resposta->corpo, data);
                if (taxa) {
                    if (servico.lembranca) {
                        std::lock_guard trava(servico.lembranca->trava);
                        // A rate received proves the service answers, so the remembered failure
                        // must not block the next call.
                        servico.lembranca->falha.reset();
                    }
                    // `data` may by now be earlier than the day asked for; the caller learns from
                    // this field which day the rate belongs to.
                    return TaxaSelic{*taxa, data};
                }
                if (!taxa.error().e<ErroDados::SemDados>()) return std::unexpected(taxa.error());
                sem_ponto = true;
            }
        } else {
            return std::unexpected(ErroDados::busca(url, http::texto_status(resposta->status)));
        }

        // No step back after the last attempt, so the final error names the last day that was
        // really asked.
        if (sem_ponto && k < n) data = pregao_anterior(data);
    }
    return std::unexpected(ErroDados::sem_dados(data));
}

void gravar_selic(const std::filesystem::path& pasta_cache, double taxa, std::chrono::year_month_day dia) {
    json::Escritor e{json::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("taxa");
    e.numero(taxa);
    e.chave("dia");
    e.data(dia);
    e.fechar_objeto();
    std::error_code ec;
    // Failures here and in the write are dropped on purpose: the caller is not told that the rate
    // was not saved.
    std::filesystem::create_directories(pasta_cache, ec);
    (void)gravar_atomico(pasta_cache / kArquivo, e.resultado());
}

std::optional<TaxaSelic> ler_selic(const std::filesystem::path& pasta_cache) {
    auto texto = ler_arquivo(pasta_cache / kArquivo);
    if (!texto) return std::nullopt;
    TaxaSelic t;
    static constexpr std::array<std::string_view, 2> campos = {"taxa", "dia"};
    auto lido = json::ler_documento<std::uint64_t>(*texto, [&](json::Leitor& l) {
        return json::ler_registro(l, "struct Ultima", campos, json::todos_os_campos(2),
                                  [&](std::size_t i) -> json::Resultado<void> {
                                      if (i == 0) {
                                          auto v = l.ler_numero_estrito();
                                          if (!v) return std::unexpected(v.error());
                                          t.taxa = *v;
                                      } else {
                                          auto d = l.ler_data();
                                          if (!d) return std::unexpected(d.error());
                                          t.dia = *d;
                                      }
                                      return {};
                                  });
    });
    // A damaged or incomplete file counts as no cache. The bound applies to the stored number
    // itself, a fraction and not a percentage.
    if (!lido || !std::isfinite(t.taxa) || !(t.taxa > -1.0)) return std::nullopt;
    return t;
}

}  // namespace qor::data
