#include "b3/cotahist.hpp"

#include <limits>

#include <fmt/format.h>

#include "b3/downloads.hpp"
#include "datas.hpp"
#include "fmt.hpp"
#include "http/cliente.hpp"
#include "leitor_zip.hpp"
#include "textos_de_falha.hpp"
#include "utf8.hpp"

namespace qor::data {

using std::chrono::year_month_day;

namespace {

constexpr std::size_t kTamanhoLinha = 245;

bool espaco_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The field as trimmed UTF-8 text, without copying; nothing when it is not valid UTF-8.
std::optional<std::string_view> campo(std::string_view linha, std::size_t posicao, std::size_t tamanho) {
    if (posicao == 0 || posicao - 1 > linha.size()) {
        return std::nullopt;
    }
    std::string_view s = linha.substr(posicao - 1, tamanho);
    bool ascii = true;
    for (const char c : s) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (!ascii) {
        if (!utf8_valido(s)) {
            return std::nullopt;
        }
        return aparar(s);
    }
    while (!s.empty() && espaco_ascii(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && espaco_ascii(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<std::uint64_t> inteiro(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const std::uint64_t d = std::uint64_t(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            return std::nullopt;
        }
        v = v * 10 + d;
    }
    return v;
}

// Digits at a 1-based position read in place; nothing unless every byte is an ASCII digit.
std::optional<std::uint64_t> digitos(std::string_view linha, std::size_t posicao, std::size_t tamanho) {
    std::uint64_t v = 0;
    for (std::size_t i = posicao - 1; i < posicao - 1 + tamanho; ++i) {
        const char c = linha[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        v = v * 10 + std::uint64_t(c - '0');
    }
    return v;
}

double preco(std::string_view linha, std::size_t posicao, std::size_t tamanho) {
    const auto d = digitos(linha, posicao, tamanho);
    return d ? double(*d) / 100.0 : 0.0;
}

}  // namespace

std::optional<std::string> campo_texto(std::string_view linha, std::size_t posicao, std::size_t tamanho) {
    const auto c = campo(linha, posicao, tamanho);
    if (!c) {
        return std::nullopt;
    }
    return std::string(*c);
}

std::optional<std::uint64_t> campo_inteiro(std::string_view linha, std::size_t posicao, std::size_t tamanho) {
    const auto c = campo(linha, posicao, tamanho);
    if (!c) {
        return std::nullopt;
    }
    return inteiro(*c);
}

std::optional<Cotacao> ler_linha_cotahist(std::string_view linha) {
    // The tests run in this order so that a dropped line costs only the tests up to the
    // first that fails; nothing is copied before the ticker.
    if (linha.size() < kTamanhoLinha) {
        return std::nullopt;
    }
    if (campo(linha, 1, 2) != std::string_view("01")) {
        return std::nullopt;
    }
    const auto mercado = campo(linha, 25, 3);
    if (mercado != std::string_view("010") && mercado != std::string_view("070") &&
        mercado != std::string_view("080")) {
        return std::nullopt;
    }
    double fator = 1.0;
    if (const auto c = campo(linha, 211, 7)) {
        if (const auto f = inteiro(*c); f && *f != 0) {
            fator = double(*f);
        }
    }
    const auto datpre = campo(linha, 3, 8);
    if (!datpre) {
        return std::nullopt;
    }
    const auto data = ler_data_compacta(*datpre);
    if (!data) {
        return std::nullopt;
    }
    const auto datven = campo(linha, 203, 8);
    if (!datven) {
        return std::nullopt;
    }
    const auto codbdi = campo(linha, 11, 2);
    if (!codbdi) {
        return std::nullopt;
    }
    const auto codneg = campo(linha, 13, 12);
    if (!codneg) {
        return std::nullopt;
    }
    const auto preult = digitos(linha, 109, 13);
    if (!preult) {
        return std::nullopt;
    }

    Cotacao c;
    c.ticker.assign(*codneg);
    c.mercado.assign(*mercado);
    c.fator = fator;
    c.data = *data;
    c.vencimento = ler_data_compacta(*datven);
    c.indice = *codbdi == "74" || *codbdi == "75";
    c.fechamento = double(*preult) / 100.0 / fator;
    c.abertura = preco(linha, 57, 13) / fator;
    c.volume = preco(linha, 171, 18);
    c.melhor_compra = preco(linha, 122, 13) / fator;
    c.melhor_venda = preco(linha, 135, 13) / fator;
    c.exercicio = preco(linha, 189, 13) / fator;
    if (const auto c_neg = campo(linha, 148, 5)) {
        if (const auto n = inteiro(*c_neg)) {
            c.negocios = std::uint32_t(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()));
        }
    }
    return c;
}

std::expected<std::string, ErroDados> abrir_cotahist_zip(std::string_view arquivo, std::size_t limite) {
    auto r = ler_primeira_entrada_zip(arquivo, limite);
    if (r) {
        return std::move(*r);
    }
    const FalhaZip& f = r.error();
    // The user reads what is wrong in Portuguese; the ZIP library's own words go to the diagnostic output.
    registrar_detalhe("COTAHIST", f.detalhe);
    switch (f.tipo) {
        case FalhaZip::Tipo::Invalido:
            return std::unexpected(ErroDados::formato("COTAHIST", "ZIP inválido: " + f.descricao));
        case FalhaZip::Tipo::Vazio:
            return std::unexpected(ErroDados::formato("COTAHIST", "ZIP sem nenhum arquivo dentro"));
        case FalhaZip::Tipo::NaoSuportado:
            // The reader's description stays beside the cause, for whoever reports it.
            return std::unexpected(ErroDados::formato("COTAHIST", fmt::format("{} ({})", f.descricao, f.detalhe)));
        case FalhaZip::Tipo::Grande:
            return std::unexpected(ErroDados::formato(
                "COTAHIST", "arquivo descompactado passa de " + http::texto_de_tamanho(limite)));
        case FalhaZip::Tipo::Leitura:
        case FalhaZip::Tipo::Arquivo:  // read from memory: never
            break;
    }
    return std::unexpected(ErroDados::Io{"COTAHIST (dentro do ZIP)", f.descricao});
}

namespace {

// What keeps a day's quotes file from being that whole session, or nothing when it is whole: a header
// (record type 00) generated no earlier than the day asked, then quote lines (01) of that session, then a trailer (99) counting every
// line with itself and the header, each line of the layout's 245 bytes. A file cut in transit, one with
// lines missing, another day's file served under this day's address or a line cut inside would each be
// read as the session and close the simulator's operations at prices that are not the day's.
std::optional<std::string> defeito_do_arquivo_do_dia(std::string_view conteudo, year_month_day dia) {
    const std::string data = texto_data_compacta(dia);
    const std::string o_arquivo = "o arquivo do pregão de " + texto_data_brasileira(dia);
    std::uint64_t lidas = 0;
    bool tem_cotacao = false;
    bool tem_rodape = false;
    std::optional<std::uint64_t> contadas;
    std::optional<std::string> defeito;
    para_cada_linha(conteudo, [&](std::string_view linha) {
        ++lidas;
        tem_cotacao = tem_cotacao || linha.starts_with("01");
        if (defeito) {
            return;
        }
        if (tem_rodape) {
            defeito = o_arquivo + " tem linhas depois do rodapé";
        } else if (linha.size() != kTamanhoLinha) {
            defeito = fmt::format("{} veio com a linha {} cortada ({} bytes em vez de {})", o_arquivo,
                                  core::formatar_numero(double(lidas), 0), core::formatar_numero(double(linha.size()), 0),
                                  kTamanhoLinha);
        } else if (lidas == 1) {
            if (!linha.starts_with("00")) {
                defeito = o_arquivo + " não começa pelo cabeçalho";
            } else if (const auto gerado = ler_data_compacta(linha.substr(23, 8)); !gerado) {
                defeito = o_arquivo + " traz no cabeçalho uma data que não é a do pregão";
            } else if (*gerado < dia) {
                // Generated before the session it is served for: an older day's file.
                defeito = "a B3 mandou o arquivo do pregão de " + texto_data_brasileira(*gerado) + " no lugar do de " +
                          texto_data_brasileira(dia);
            }
        } else if (linha.starts_with("99")) {
            tem_rodape = true;
            contadas = campo_inteiro(linha, 32, 11);
        } else if (linha.starts_with("01")) {
            // The header holds the day the file was generated, which need not be the session's if B3 writes it
            // after midnight; each quote's own session date is what says whose day this is.
            if (linha.substr(2, 8) != data) {
                const auto outro = ler_data_compacta(linha.substr(2, 8));
                defeito = outro ? "a B3 mandou o arquivo do pregão de " + texto_data_brasileira(*outro) +
                                      " no lugar do de " + texto_data_brasileira(dia)
                                : fmt::format("{} tem na linha {} uma data de pregão que não se lê", o_arquivo,
                                              core::formatar_numero(double(lidas), 0));
            }
        } else {
            defeito = fmt::format("{} tem na linha {} um registro que não é cotação, cabeçalho nem rodapé", o_arquivo,
                                  core::formatar_numero(double(lidas), 0));
        }
    });
    // A quote line is typed "01"; an archive holding only the header and trailer or some other text (an
    // error message zipped) would say that nothing traded that day.
    if (!tem_cotacao) {
        return "a B3 devolveu um arquivo do dia sem nenhuma cotação";
    }
    if (defeito) {
        return defeito;
    }
    if (!tem_rodape) {
        return o_arquivo + " veio cortado: falta o rodapé";
    }
    if (contadas != lidas) {
        return fmt::format("{} veio incompleto: o rodapé conta {} linhas e vieram {}", o_arquivo,
                           contadas ? core::formatar_numero(double(*contadas), 0) : std::string("?"),
                           core::formatar_numero(double(lidas), 0));
    }
    return std::nullopt;
}

}  // namespace

std::expected<std::string, ErroDados> ler_arquivo_do_dia(std::string_view arquivo, year_month_day dia) {
    auto conteudo = abrir_cotahist_zip(arquivo);
    if (!conteudo) {
        return conteudo;
    }
    if (auto defeito = defeito_do_arquivo_do_dia(*conteudo, dia)) {
        return std::unexpected(ErroDados::formato("COTAHIST", std::move(*defeito)));
    }
    return conteudo;
}

std::expected<std::string, ErroDados> conteudo_cotahist_do_dia(std::chrono::year_month_day dia,
                                                               const std::optional<std::filesystem::path>& cache,
                                                               const ServicosB3& servicos) {
    return baixar_e_ler(url_cotahist(servicos, dia), cache, nome_no_cache(dia, kCotahistZip), parece_zip, dia,
                        servicos, [dia](const std::string& bytes) { return ler_arquivo_do_dia(bytes, dia); });
}

std::expected<std::unordered_map<std::string, double>, ErroDados> buscar_cotahist(
    std::chrono::year_month_day dia, const std::optional<std::filesystem::path>& cache, const ServicosB3& servicos) {
    auto conteudo = conteudo_cotahist_do_dia(dia, cache, servicos);
    if (!conteudo) {
        return std::unexpected(std::move(conteudo.error()));
    }
    std::unordered_map<std::string, double> fechamentos;
    para_cada_linha(*conteudo, [&](std::string_view linha) {
        if (auto c = ler_linha_cotahist(linha); c && c->fechamento > 0.0) {
            fechamentos[c->ticker] = c->fechamento;
        }
    });
    return fechamentos;
}

}  // namespace qor::data
