#include "fita/acervo.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "datas.hpp"
#include "http/cliente.hpp"
#include "leitor_zip.hpp"
#include "utf8.hpp"

namespace qor::data::fita {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr std::size_t kTamanhoDoBuffer = std::size_t{1} << 20;
// A trade line is under a hundred bytes; a longer one is no trade and is not kept whole.
constexpr std::size_t kLinhaMaisLonga = std::size_t{1} << 16;

// A decimal number in the usual syntax (sign, digits, point, exponent; also the words for
// infinity and not-a-number), the whole field.
bool ler_decimal(std::string_view s, double& v) {
    const char* a = s.data();
    const char* const b = a + s.size();
    if (a != b && *a == '+') {
        ++a;
        if (a != b && *a == '-') return false;
    }
    if (a == b) return false;
    auto [p, ec] = std::from_chars(a, b, v);
    if (p != b) return false;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range (a value below the normal floats is still a value): the C reader
        // gives the nearest double, infinity or a subnormal.
        char copia[64];
        const std::size_t n = std::size_t(b - a);
        if (n >= sizeof copia) return false;
        std::memcpy(copia, a, n);
        copia[n] = '\0';
        v = std::strtod(copia, nullptr);
        return true;
    }
    return ec == std::errc{};
}

// An optional single sign and one or more digits, within 64 bits.
bool ler_inteiro(std::string_view s, std::int64_t& v) {
    const char* a = s.data();
    const char* const b = a + s.size();
    if (a != b && *a == '+') {
        ++a;
        if (a != b && *a == '-') return false;
    }
    auto [p, ec] = std::from_chars(a, b, v);
    return ec == std::errc{} && p == b;
}

// One trade line. The replay only needs the price and the time: `completa` false leaves the
// quantity and the maker flag unread, which changes nothing else (neither can refuse a line).
template <bool completa>
std::optional<Negocio> ler_campos(std::string_view linha) {
    std::string_view campos[7];
    std::size_t n = 0;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t virgula = linha.find(',', inicio);
        if (virgula == std::string_view::npos) {
            campos[n++] = linha.substr(inicio);
            break;
        }
        campos[n++] = linha.substr(inicio, virgula - inicio);
        inicio = virgula + 1;
        if (n == 7) break;
    }
    if (n < 6) return std::nullopt;
    Negocio neg;
    if (!ler_decimal(campos[1], neg.preco)) return std::nullopt;
    std::int64_t ms = 0;
    if (!ler_inteiro(campos[5], ms)) return std::nullopt;
    if (!std::isfinite(neg.preco) || !(neg.preco > 0.0)) return std::nullopt;
    auto hora = hora_de_ms(ms);
    if (!hora) return std::nullopt;
    neg.hora = *hora;
    if constexpr (completa) {
        if (!ler_decimal(campos[2], neg.quantidade)) neg.quantidade = 0.0;
        if (n == 7) {
            const std::string_view m = campos[6];
            neg.comprador_maker = m == "true" || m == "True" || m == "1";
        }
    }
    return neg;
}

}  // namespace

bool preco_plausivel(double preco, std::optional<double> ultimo) {
    if (!(preco >= kPrecoMinimo && preco <= kPrecoMaximo)) return false;
    if (!ultimo) return true;
    return preco <= *ultimo * kSaltoMaximo && preco * kSaltoMaximo >= *ultimo;
}

std::size_t alimentar_negocio(Renko& renko, double preco, json::DataHora hora, std::uint64_t& descartados) {
    // Trades come in time order: one dated before the last taken is a replay or a broken
    // print, and taken in it would date new bricks in the past.
    if (renko.hora && hora < *renko.hora) {
        ++descartados;
        return 0;
    }
    return alimentar(renko, preco, hora, descartados);
}

std::size_t alimentar(Renko& renko, double preco, json::DataHora hora, std::uint64_t& descartados) {
    if (!preco_plausivel(preco, renko.ultimo)) {
        ++descartados;
        return 0;
    }
    return renko.adicionar_preco(preco, hora);
}

std::optional<double> ler_preco(std::string_view texto) {
    double v = 0.0;
    if (!ler_decimal(texto, v)) return std::nullopt;
    return v;
}

namespace {

std::string_view sem_espaco_no_fim(std::string_view s) {
    while (!s.empty()) {
        const char c = s.back();
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && c != '\v' && c != '\f') break;
        s.remove_suffix(1);
    }
    return s;
}

bool so_ascii(std::string_view s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size();
    std::uint64_t acumulado = 0;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        acumulado |= w;
        p += 8;
        n -= 8;
    }
    while (n > 0) {
        acumulado |= *p++;
        --n;
    }
    return (acumulado & 0x8080808080808080ULL) == 0;
}

// Cuts blocks of text into lines in place; only a line that straddles two blocks is copied,
// into one reused buffer. Stops at the first bytes that are not UTF-8.
class Alimentador {
public:
    explicit Alimentador(Renko& renko) : renko_(renko) { resto_.reserve(4096); }

    // False stops the reading: bytes that are not UTF-8, a line too long to be a trade, or a
    // full series.
    bool bloco(std::string_view b) {
        const bool ascii = so_ascii(b);
        std::size_t i = 0;
        if (!resto_.empty()) {
            const std::size_t fim = b.find('\n');
            if (fim == std::string_view::npos) return guardar(b);
            if (!guardar(b.substr(0, fim))) return false;
            if (!linha(resto_, false)) return false;
            resto_.clear();
            i = fim + 1;
        }
        for (;;) {
            const void* achado = std::memchr(b.data() + i, '\n', b.size() - i);
            if (!achado) break;
            const std::size_t fim = std::size_t(static_cast<const char*>(achado) - b.data());
            if (fim - i > kLinhaMaisLonga) {
                longa_ = true;
                return false;
            }
            if (!linha(b.substr(i, fim - i), ascii)) return false;
            i = fim + 1;
        }
        return guardar(b.substr(i));
    }

    bool terminar() {
        if (resto_.empty() || longa_) return !longa_;
        const bool ok = linha(resto_, false);
        resto_.clear();
        return ok;
    }

    const std::optional<FalhaUtf8>& falha() const { return falha_; }
    // A line far longer than any trade (gigabytes of zeros, say): the text is not a tape.
    bool longa() const { return longa_; }
    std::uint64_t aceitas() const { return aceitas_; }
    std::uint64_t descartados() const { return descartados_; }

private:
    bool guardar(std::string_view parte) {
        if (resto_.size() + parte.size() > kLinhaMaisLonga) {
            resto_.clear();
            longa_ = true;
            return false;
        }
        resto_.append(parte);
        return true;
    }

    bool linha(std::string_view l, bool ascii) {
        if (!ascii && !so_ascii(l)) {
            if (auto f = falha_utf8(l)) {
                falha_ = std::move(f);
                return false;
            }
        }
        if (auto n = ler_campos<false>(sem_espaco_no_fim(l))) {
            alimentar_negocio(renko_, n->preco, n->hora, descartados_);
            ++aceitas_;
            // A full series takes no more bricks: the rest of the tape would be read for nothing.
            if (renko_.cheia()) return false;
        }
        return true;
    }

    Renko& renko_;
    std::string resto_;
    bool longa_ = false;
    std::optional<FalhaUtf8> falha_;
    std::uint64_t aceitas_ = 0;
    std::uint64_t descartados_ = 0;
};

// Where the series stood before a day, to take that day back out: the step only appends
// bricks, so the list's length and the scalar fields are the whole state.
struct Marco {
    Renko sem_tijolos;
    std::size_t tijolos = 0;
};

Marco marcar(Renko& r) {
    std::vector<Tijolo> t;
    std::swap(t, r.tijolos);
    Marco m{r, t.size()};
    std::swap(t, r.tijolos);
    return m;
}

void voltar(Renko& r, const Marco& m) {
    std::vector<Tijolo> t = std::move(r.tijolos);
    t.resize(m.tijolos);
    r = m.sem_tijolos;
    r.tijolos = std::move(t);
}

struct FalhaDoDia {
    ErroDados erro;
    bool danificado = false;  // the archive itself is bad: worth deleting and fetching again
};

// A day's archive as the user reads of it; its path or address goes to the diagnostic output only.
std::string nome_do_arquivo(bool perp, year_month_day dia) {
    return fmt::format("o arquivo de negócios {} de {}", perp ? "do perpétuo" : "à vista", texto_data_brasileira(dia));
}

// The archive `nome` could not be read or written (`como`: "ler", "gravar") for `descricao` (in Portuguese),
// at `alvo`; `detalhe`, a library's own words when they differ, goes to the diagnostic output.
ErroDados falha_no_arquivo(std::string_view como, const std::string& nome, std::string_view alvo,
                           std::string_view descricao, std::string_view detalhe = {}) {
    registrar_detalhe("fita", fmt::format("{}: {}", alvo, detalhe.empty() ? descricao : detalhe));
    return ErroDados::Mensagem{fmt::format("não consegui {} {}: {}", como, nome, descricao)};
}

// The failure of an archive whose first entry could not be had. Anything wrong with the
// archive's own bytes counts as damage (deleted and fetched again); a file that cannot be
// opened does not.
FalhaDoDia falha_do_zip(const std::string& alvo, const std::string& nome, const FalhaZip& f) {
    switch (f.tipo) {
        case FalhaZip::Tipo::Arquivo: return {falha_no_arquivo("ler", nome, alvo, f.descricao, f.detalhe), false};
        case FalhaZip::Tipo::Invalido:
            registrar_detalhe("fita", fmt::format("{}: {}", alvo, f.detalhe));
            return {ErroDados::formato(kFonteFita, fmt::format("{}: ZIP inválido: {}", nome, f.descricao)), true};
        case FalhaZip::Tipo::Vazio:
            return {ErroDados::formato(kFonteFita, fmt::format("{}: ZIP sem nenhum arquivo dentro", nome)), true};
        case FalhaZip::Tipo::NaoSuportado:
        case FalhaZip::Tipo::Grande:
        case FalhaZip::Tipo::Leitura: break;
    }
    registrar_detalhe("fita", fmt::format("{}: {}", alvo, f.detalhe));
    return {ErroDados::formato(kFonteFita, fmt::format("{}: {}", nome, f.descricao)), true};
}

struct DiaLido {
    std::uint64_t descartados = 0;
};

std::expected<DiaLido, FalhaDoDia> ler_arquivo(Renko& renko, const fs::path& caminho, const std::string& nome,
                                               std::vector<char>& buffer) {
    Alimentador alimentador(renko);
    bool algum_bloco = false;
    auto lido = ler_primeira_entrada_zip_em_blocos(caminho, buffer, [&](std::string_view b) {
        algum_bloco = true;
        return alimentador.bloco(b);
    });
    const std::string alvo = caminho.string();
    if (!lido) {
        const FalhaZip& f = lido.error();
        if (f.tipo == FalhaZip::Tipo::Leitura && algum_bloco) {
            return std::unexpected(FalhaDoDia{falha_no_arquivo("ler", nome, alvo, f.descricao, f.detalhe), true});
        }
        return std::unexpected(falha_do_zip(alvo, nome, f));
    }
    const bool inteiro = renko.cheia() || alimentador.terminar();
    if (alimentador.falha()) {
        return std::unexpected(FalhaDoDia{falha_no_arquivo("ler", nome, alvo, alimentador.falha()->descricao), true});
    }
    // A published day always has trades: an entry with no trade line (a folder, zeros, another
    // file) is a damaged archive, never a day without trades.
    if (!inteiro || alimentador.longa()) {
        return std::unexpected(FalhaDoDia{
            ErroDados::formato(kFonteFita, fmt::format("{}: linha com mais de {} sem quebra: não é a fita", nome,
                                                       http::texto_de_tamanho(kLinhaMaisLonga))),
            true});
    }
    if (alimentador.aceitas() == 0) {
        return std::unexpected(FalhaDoDia{
            ErroDados::formato(kFonteFita, fmt::format("{}: nenhum negócio no arquivo do dia", nome)), true});
    }
    return DiaLido{alimentador.descartados()};
}

}  // namespace

fs::path nome_do_dia(const fs::path& pasta, bool perp, year_month_day dia) {
    return pasta / fmt::format("fita-{}-{}.zip", perp ? "perp" : "spot", texto_data_iso(dia));
}

std::string endereco_do_dia(std::string_view base, bool perp, year_month_day dia) {
    return fmt::format("{}/data/{}/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-{}.zip", base,
                       perp ? "futures/um" : "spot", texto_data_iso(dia));
}

std::expected<fs::path, ErroDados> baixar_dia(bool perp, year_month_day dia, const fs::path& pasta,
                                              std::string_view base) {
    const fs::path caminho = nome_do_dia(pasta, perp, dia);
    std::error_code ec;
    (void)fs::symlink_status(caminho, ec);
    if (!ec) return caminho;
    const std::string nome = nome_do_arquivo(perp, dia);
    fs::create_directories(pasta, ec);
    if (ec) return std::unexpected(falha_no_arquivo("gravar", nome, pasta.string(), texto_do_sistema(ec)));
    const std::string endereco = endereco_do_dia(base, perp, dia);
    http::OpcoesCliente opcoes;
    opcoes.tempo_total = seconds{600};
    opcoes.limite_corpo = kLimiteDoArquivo;
    auto cliente = http::Cliente::criar(std::move(opcoes));
    if (!cliente) return std::unexpected(ErroDados::busca(endereco, cliente.error()));
    // The body goes straight to the temporary file, never whole into memory; only a whole,
    // readable archive takes the day's name (a page served in its place or a body cut short
    // would otherwise be taken for the day on every later build).
    const fs::path parcial = fs::path(caminho).replace_extension("parcial");
    const auto falhar = [&](ErroDados e) {
        fs::remove(parcial, ec);
        return std::unexpected(std::move(e));
    };
    auto resposta = cliente->baixar(endereco, parcial);
    if (!resposta) {
        if (resposta.error().tipo == http::Falha::Tipo::Gravacao) {
            return falhar(falha_no_arquivo("gravar", nome, parcial.string(), resposta.error().descricao));
        }
        return falhar(ErroDados::busca(endereco, resposta.error().descricao));
    }
    if (resposta->status == 404) return falhar(ErroDados::sem_dados(dia));
    if (resposta->status >= 400 && resposta->status <= 599) {
        return falhar(ErroDados::busca(endereco, http::texto_status(resposta->status)));
    }
    if (auto conferido = conferir_diretorio_zip(parcial); !conferido) {
        return falhar(falha_do_zip(endereco, nome, conferido.error()).erro);
    }
    fs::rename(parcial, caminho, ec);
    if (ec) return falhar(falha_no_arquivo("gravar", nome, caminho.string(), texto_do_sistema(ec)));
    return caminho;
}

std::expected<LeituraDoAcervo, ErroDados> ler_dia_do_acervo(Renko& renko, bool perp, year_month_day primeiro,
                                                            year_month_day ultimo, const fs::path& pasta,
                                                            const AvisoDeProgresso& progresso, std::string_view base) {
    LeituraDoAcervo leitura;
    std::vector<char> buffer;
    for (sys_days d = sys_days{primeiro}; d <= sys_days{ultimo} && !renko.cheia(); d += days{1}) {
        const year_month_day dia{d};
        auto avisar = [&] {
            if (progresso) progresso(renko.tijolos.size(), dia);
        };
        auto caminho = baixar_dia(perp, dia, pasta, base);
        if (!caminho && caminho.error().e<ErroDados::SemDados>()) {
            leitura.ausentes.push_back(dia);
            avisar();
            continue;
        }
        if (!caminho) return std::unexpected(caminho.error());
        if (buffer.empty()) buffer.resize(kTamanhoDoBuffer);
        const Marco marco = marcar(renko);
        auto lido = ler_arquivo(renko, *caminho, nome_do_arquivo(perp, dia), buffer);
        if (!lido && lido.error().danificado) {
            // A damaged archive on disk would fail every build: take its day back out, delete it
            // and fetch it once more.
            voltar(renko, marco);
            std::error_code ec;
            fs::remove(*caminho, ec);
            caminho = baixar_dia(perp, dia, pasta, base);
            if (!caminho && caminho.error().e<ErroDados::SemDados>()) {
                leitura.ausentes.push_back(dia);
                avisar();
                continue;
            }
            if (!caminho) return std::unexpected(caminho.error());
            lido = ler_arquivo(renko, *caminho, nome_do_arquivo(perp, dia), buffer);
            if (!lido && lido.error().danificado) {
                voltar(renko, marco);
                fs::remove(*caminho, ec);
            }
        }
        if (!lido) return std::unexpected(std::move(lido.error().erro));
        leitura.descartados += lido->descartados;
        avisar();
    }
    return leitura;
}

std::uint64_t ler_texto_da_fita(Renko& renko, std::string_view texto) {
    Alimentador a(renko);
    a.bloco(texto);
    a.terminar();
    return a.aceitas();
}

std::optional<Negocio> ler_linha(std::string_view linha) {
    return ler_campos<true>(linha);
}

std::optional<json::DataHora> hora_de_ms(std::int64_t ms) {
    // Kept in nanoseconds of a signed 64-bit count, so only ms whose instant, three hours
    // earlier, still fits are dates here.
    constexpr std::int64_t kNsPorMs = 1'000'000;
    constexpr std::int64_t kTresHorasNs = 10'800'000'000'000;
    constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max() / kNsPorMs;
    constexpr std::int64_t kMinimo = (std::numeric_limits<std::int64_t>::min() + kTresHorasNs) / kNsPorMs + 1;
    if (ms > kMaximo || ms < kMinimo) return std::nullopt;
    return json::DataHora{nanoseconds{ms * kNsPorMs - kTresHorasNs}};
}

}  // namespace qor::data::fita
