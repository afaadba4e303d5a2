/*
 * Downloads one date's open-positions table from B3, keeps the equity call and put rows, and later
 * turns the stored rows into position records. `buscar_bdi` fetches page 1 to learn the page
 * count, lets several threads share the remaining pages through one `Paginas` object, puts the
 * rows back in page order and hands them to `texto_do_arquivo_bdi`. Reading goes the other way:
 * `ler_arquivo_bdi` parses that text with `ler_texto_bdi`, indexes the session's quotes by root
 * and resolves the underlying of each row. The writer and the reader must agree on the JSON keys.
 */
#include "b3/bdi/bdi.hpp"
#include "falhas_de_servico.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "datas.hpp"
#include "json/registro.hpp"
#include "recuo.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

// Counts the first request too, so a page gets at most two retries.
constexpr int kTentativasPorPagina = 3;

// "pageCount" of a page when it is a JSON integer above 0.
std::optional<std::uint64_t> contagem_de_paginas(const json::Valor& pagina) {
    // A missing "table" or "pageCount", a zero and a number not held as an unsigned integer end
    // alike in nullopt. `bdi_disponivel` reports that as false and `buscar_bdi` as a day without
    // data, not as a malformed reply.
    const auto* tabela = pagina.membro("table");
    const auto* contagem = tabela ? tabela->membro("pageCount") : nullptr;
    if (!contagem) {
        return std::nullopt;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&contagem->dado()); u && *u > 0) {
        return *u;
    }
    return std::nullopt;
}

// State shared by the page readers of one fetch. The client and the services are held by
// reference, so both must outlive the threads; `buscar_bdi` joins them before either leaves scope.
struct Paginas {
    Paginas(const http::Cliente& c, const ServicosB3& s, std::chrono::year_month_day d, std::uint64_t t)
        : cliente(c), servicos(s), dia(d), total(t) {}

    const http::Cliente& cliente;
    const ServicosB3& servicos;
    std::chrono::year_month_day dia;
    std::uint64_t total;
    // Page 1 is already in hand when the readers start, so the shared count begins at 2.
    std::atomic<std::uint64_t> proxima{2};

    // Guards `entregues`, which fills in the order replies arrive; the page number kept beside
    // each batch lets `buscar_bdi` restore the table's order.
    std::mutex trava_entregues;
    std::vector<std::pair<std::uint64_t, std::vector<bdi::Linha>>> entregues;

    // Guards `erro`, which holds the first failure of any reader and doubles as the signal for the
    // others to stop.
    std::mutex trava_erro;
    std::optional<ErroDados> erro;

    bool tem_erro() {
        std::lock_guard g(trava_erro);
        return erro.has_value();
    }
};

// Body of one page reader: takes page numbers from the shared counter until the pages run
// out or some reader has failed.
void ler_paginas_bdi(Paginas& p) {
    for (;;) {
        // The atomic increment gives each reader a different page without a lock. With a total of
        // 3, two readers draw 2 and 3, then 4 and 5, and leave on those.
        const std::uint64_t pagina = p.proxima.fetch_add(1);
        // The error is looked at only between pages, so a request already under way when another
        // reader fails still runs to its end.
        if (pagina > p.total || p.tem_erro()) {
            return;
        }
        auto valor = pedir_pagina_bdi(p.cliente, url_bdi(p.servicos, p.dia, pagina, kTamanhoPaginaBdi), p.servicos);
        // A failed request and an unreadable table become the same kind of result, so one branch
        // below handles both.
        auto linhas = valor ? ler_colunas_bdi(*valor) : std::unexpected(std::move(valor.error()));
        if (!linhas) {
            std::lock_guard g(p.trava_erro);
            // Later failures are dropped, so the caller sees the one that stopped the fetch.
            if (!p.erro) {
                p.erro = std::move(linhas.error());
            }
            return;
        }
        // Taken after the download and the parsing, so readers wait for each other only while a
        // batch is appended.
        std::lock_guard g(p.trava_entregues);
        p.entregues.emplace_back(pagina, std::move(*linhas));
    }
}

}  // namespace

std::expected<http::Cliente, ErroDados> cliente_bdi(const ServicosB3& servicos) {
    auto c = http::Cliente::criar(
        {kAgenteB3, servicos.bdi_conexao, servicos.bdi_total, {{"Content-Type", "application/json"}}});
    if (!c) {
        // No address is involved yet, so a fixed label takes the place of the URL in the error.
        return std::unexpected(ErroDados::busca("(cliente http)", c.error()));
    }
    return std::move(*c);
}

// The same date fills both date segments of the path, followed by the page number and the rows per
// page: page 2 at size 1000 ends in "/2/1000".
std::string url_bdi(const ServicosB3& servicos, std::chrono::year_month_day dia, std::uint64_t pagina,
                    std::uint64_t tamanho) {
    const auto data = texto_data_iso(dia);
    return fmt::format("{}/bdi/table/OpenPositionsEquities/{}/{}/{}/{}", servicos.arquivos, data, data, pagina,
                       tamanho);
}

// Repeats a request after a transport failure or an error status, up to `kTentativasPorPagina`
// attempts, and returns the parsed body. A body that is not valid JSON ends the call at once.
std::expected<json::Valor, ErroDados> pedir_pagina_bdi(const http::Cliente& cliente, const std::string& url,
                                                       const ServicosB3& servicos) {
    std::string ultima_falha;
    // Asking a B3 that refused or failed a request again at once only earns another refusal: such a
    // failure waits a pace that doubles, or what B3 asked for. A connection that was never made
    // (nothing listening, no network, no such host) put no load on B3 and is tried again at once,
    // so a start-up without network reaches the cached day without waiting out those pauses.
    Recuo recuo(servicos.bdi_recuo, servicos.bdi_espera_maxima);
    // Lives outside the loop because one attempt sets it and the next one uses it to work out its
    // wait.
    std::optional<std::chrono::milliseconds> pedida;
    bool esperar = false;
    for (int tentativa = 0; tentativa < kTentativasPorPagina; ++tentativa) {
        if (esperar) {
            const auto espera = recuo.falhou(pedida);
            // A wait above the maximum gives up the remaining attempts, and the caller gets the
            // last failure recorded.
            if (espera > servicos.bdi_espera_maxima) break;
            // A caller that supplies `pausar` takes over the waiting; without it the thread itself
            // sleeps.
            if (servicos.pausar) {
                servicos.pausar(espera);
            } else {
                std::this_thread::sleep_for(espera);
            }
        }
        // Cleared only after the wait above has used it, so a delay asked for by one reply does
        // not carry over to a later failure.
        pedida.reset();
        auto resposta = cliente.post_json(url, "{}");
        if (!resposta) {
            esperar = !resposta.error().sem_conexao();
            ultima_falha = std::move(resposta.error().descricao);
            continue;
        }
        // Client errors are retried like server errors, so a 404 also uses up the attempts. Any
        // other status goes on to the JSON parser.
        if (resposta->status >= 400 && resposta->status <= 599) {
            esperar = true;
            ultima_falha = http::texto_status(resposta->status);
            if (auto s = espera_pedida(resposta->cabecalho("Retry-After"))) pedida = *s;
            continue;
        }
        auto valor = json::Valor::ler(resposta->corpo);
        if (!valor) {
            return std::unexpected(resposta_ilegivel(kFonteBdi, valor.error().texto()));
        }
        return std::move(*valor);
    }
    // Reached when the attempts run out or when the next wait would be too long.
    return std::unexpected(ErroDados::busca(url, ultima_falha));
}

// Finds the columns by name, so B3 may reorder them or add others without effect. A missing column
// fails the page, while a missing "values" list gives zero rows.
std::expected<std::vector<bdi::Linha>, ErroDados> ler_colunas_bdi(const json::Valor& pagina) {
    const auto* tabela = pagina.membro("table");
    const auto* colunas_v = tabela ? tabela->membro("columns") : nullptr;
    const auto* colunas = colunas_v ? colunas_v->como_lista() : nullptr;
    if (!colunas) {
        return std::unexpected(ErroDados::formato(kFonteBdi, "sem a lista de colunas"));
    }
    // The positions in this array are the numbers passed to `celula`, `texto` and `numero` below;
    // reordering the names means changing those calls too.
    static constexpr std::array<std::string_view, 8> nomes = {"TckrSymb", "ISIN",        "Asst",     "SgmtNm",
                                                              "CvrdQty",  "TtlBlckdPos", "UcvrdQty", "TtlPos"};
    std::array<std::size_t, 8> indice{};
    for (std::size_t n = 0; n < nomes.size(); ++n) {
        const auto it = std::find_if(colunas->begin(), colunas->end(), [&](const json::Valor& c) {
            const auto* nome = c.membro("name");
            const auto* texto = nome ? nome->como_texto() : nullptr;
            return texto && *texto == nomes[n];
        });
        if (it == colunas->end()) {
            return std::unexpected(ErroDados::formato(kFonteBdi, "sem a coluna " + std::string(nomes[n])));
        }
        // Maps a name's position to the column's position in the reply: if "ISIN" is the fourth
        // column, `indice[1]` is 3.
        indice[n] = std::size_t(it - colunas->begin());
    }
    std::vector<bdi::Linha> linhas;
    const auto* valores_v = tabela->membro("values");
    const auto* valores = valores_v ? valores_v->como_lista() : nullptr;
    if (!valores) {
        // Not an error here; `buscar_bdi` reports a day without data only if no page brings a
        // usable row.
        return linhas;
    }
    linhas.reserve(valores->size());
    for (const auto& linha_v : *valores) {
        const auto* celulas = linha_v.como_lista();
        if (!celulas) {
            continue;
        }
        auto celula = [&](std::size_t n) -> const json::Valor* {
            // A row shorter than the column list yields null for the cells it lacks instead of
            // reading past its end.
            return indice[n] < celulas->size() ? &(*celulas)[indice[n]] : nullptr;
        };
        const auto* segmento_v = celula(3);
        const auto* segmento = segmento_v ? segmento_v->como_texto() : nullptr;
        // Other segments of the table are dropped here. Since only two values get through, the
        // single comparison with "EQUITY PUT" further down is enough to tell a put from a call.
        if (!segmento || (*segmento != "EQUITY CALL" && *segmento != "EQUITY PUT")) {
            continue;
        }
        // A missing or mistyped cell becomes an empty string here and 0.0 in `numero`, so a
        // damaged row is kept with blanks rather than failing the page.
        auto texto = [&](std::size_t n) {
            const auto* c = celula(n);
            const auto* t = c ? c->como_texto() : nullptr;
            return t ? *t : std::string();
        };
        auto numero = [&](std::size_t n) {
            const auto* c = celula(n);
            return c ? c->como_numero().value_or(0.0) : 0.0;
        };
        // Filled by position in the order `bdi::Linha` declares its fields. The last four are all
        // doubles, so swapping them in the struct would still compile and mix up the quantities.
        linhas.push_back({texto(0), texto(1), texto(2), *segmento == "EQUITY PUT", numero(4), numero(5), numero(6),
                          numero(7)});
    }
    return linhas;
}

// Writes one object whose "linhas" list holds a small object per row. The keys have to match
// `campos_arquivo` and `campos_linha` in `ler_texto_bdi`, or text written here can no longer be
// read back.
std::string texto_do_arquivo_bdi(const bdi::Arquivo& arquivo) {
    json::Escritor e{json::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("linhas");
    e.abrir_lista();
    for (const auto& l : arquivo.linhas) {
        e.abrir_objeto();
        e.chave("serie");
        e.texto(l.serie);
        e.chave("isin");
        e.texto(l.isin);
        e.chave("raiz");
        e.texto(l.raiz);
        e.chave("venda");
        e.booleano(l.venda);
        e.chave("coberta");
        e.numero(l.coberta);
        e.chave("travada");
        e.numero(l.travada);
        e.chave("descoberta");
        e.numero(l.descoberta);
        e.chave("total");
        e.numero(l.total);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.fechar_objeto();
    return std::move(e).texto();
}

// Stricter than `ler_colunas_bdi`: a value of the wrong type is an error that fails the whole
// text, not a blank or a zero.
std::expected<bdi::Arquivo, ErroDados> ler_texto_bdi(std::string_view texto) {
    using json::Leitor;
    using json::Resultado;
    static constexpr std::array<std::string_view, 1> campos_arquivo = {"linhas"};
    // The order matters, because the switch below picks the field to fill by its index in this
    // list.
    static constexpr std::array<std::string_view, 8> campos_linha = {"serie",   "isin",    "raiz",       "venda",
                                                                     "coberta", "travada", "descoberta", "total"};
    auto ler_linha = [](Leitor& l) -> Resultado<bdi::Linha> {
        bdi::Linha linha;
        auto texto = [&l](std::string& d) -> Resultado<void> {
            auto t = l.ler_texto();
            if (!t) return std::unexpected(t.error());
            d = std::move(*t);
            return {};
        };
        auto numero = [&l](double& d) -> Resultado<void> {
            auto n = l.ler_numero_estrito();
            if (!n) return std::unexpected(n.error());
            d = *n;
            return {};
        };
        auto r = json::ler_registro(l, "struct Linha", campos_linha, json::todos_os_campos(8),
                                    [&](std::size_t i) -> Resultado<void> {
                                        switch (i) {
                                            case 0: return texto(linha.serie);
                                            case 1: return texto(linha.isin);
                                            case 2: return texto(linha.raiz);
                                            case 3: {
                                                auto b = l.ler_booleano();
                                                if (!b) return std::unexpected(b.error());
                                                linha.venda = *b;
                                                return {};
                                            }
                                            case 4: return numero(linha.coberta);
                                            case 5: return numero(linha.travada);
                                            case 6: return numero(linha.descoberta);
                                            // Stands for index 7, "total". A ninth name added to
                                            // the list would land here as well unless it gets its
                                            // own case.
                                            default: return numero(linha.total);
                                        }
                                    });
        if (!r) return std::unexpected(r.error());
        return linha;
    };
    auto lido = json::ler_documento<bdi::Arquivo>(sem_marca_de_ordem(texto), [&](Leitor& l) -> Resultado<bdi::Arquivo> {
        bdi::Arquivo arquivo;
        auto r = json::ler_registro(l, "struct Arquivo", campos_arquivo, 1, [&](std::size_t) -> Resultado<void> {
            auto linhas = json::ler_lista<bdi::Linha>(l, ler_linha);
            if (!linhas) return std::unexpected(linhas.error());
            arquivo.linhas = std::move(*linhas);
            return {};
        });
        if (!r) return std::unexpected(r.error());
        return arquivo;
    });
    if (!lido) {
        return std::unexpected(resposta_ilegivel(kFonteBdi, lido.error().texto()));
    }
    return std::move(*lido);
}

// With one row per page the request stays small, and only whether the page count is above zero
// matters. It counts rows of any segment, so a true answer does not promise that `buscar_bdi` will
// find option rows.
std::expected<bool, ErroDados> bdi_disponivel(std::chrono::year_month_day dia, const ServicosB3& servicos) {
    auto cliente = cliente_bdi(servicos);
    if (!cliente) {
        return std::unexpected(std::move(cliente.error()));
    }
    auto pagina = pedir_pagina_bdi(*cliente, url_bdi(servicos, dia, 1, 1), servicos);
    if (!pagina) {
        return std::unexpected(std::move(pagina.error()));
    }
    return contagem_de_paginas(*pagina).has_value();
}

// Gives the full table or an error, never part of it: one page that fails discards the others.
std::expected<std::string, ErroDados> buscar_bdi(std::chrono::year_month_day dia, const ServicosB3& servicos) {
    auto cliente = cliente_bdi(servicos);
    if (!cliente) {
        return std::unexpected(std::move(cliente.error()));
    }
    // Fetched alone because the number of pages is known only from its reply. Its rows are kept,
    // so it is not requested again.
    auto primeira = pedir_pagina_bdi(*cliente, url_bdi(servicos, dia, 1, kTamanhoPaginaBdi), servicos);
    if (!primeira) {
        return std::unexpected(std::move(primeira.error()));
    }
    const auto total = contagem_de_paginas(*primeira);
    if (!total) {
        return std::unexpected(ErroDados::sem_dados(dia));
    }
    if (*total > kMaximoDePaginasBdi) {
        return std::unexpected(ErroDados::formato(
            kFonteBdi, fmt::format("{} páginas anunciadas, mais que as {} que um pregão pode ter", *total,
                                   kMaximoDePaginasBdi)));
    }
    // Parsed before any thread starts, so a reply without the expected columns ends the fetch
    // after a single request.
    auto linhas = ler_colunas_bdi(*primeira);
    if (!linhas) {
        return std::unexpected(std::move(linhas.error()));
    }

    if (*total >= 2) {
        Paginas paginas{*cliente, servicos, dia, *total};
        // One reader per remaining page, up to `kLeitoresBdi`: 4 pages start 3 readers, 40 pages
        // start 6. The minimum is taken in 64 bits before the conversion to `size_t`.
        const std::size_t quantos = std::size_t(std::min<std::uint64_t>(*total - 1, kLeitoresBdi));
        std::vector<std::thread> leitores;
        leitores.reserve(quantos);
        for (std::size_t i = 0; i < quantos; ++i) {
            try {
                leitores.emplace_back(ler_paginas_bdi, std::ref(paginas));
            } catch (const std::system_error&) {
                break;  // fewer readers; the calling thread reads below
            }
        }
        // If not even one thread could be started, the pages are read here one after another.
        if (leitores.empty()) {
            ler_paginas_bdi(paginas);
        }
        // Joining comes before `erro` and `entregues` are read without their locks, and before
        // `paginas`, which the threads hold by reference, is destroyed.
        for (auto& t : leitores) {
            t.join();
        }
        if (paginas.erro) {
            return std::unexpected(std::move(*paginas.erro));
        }
        // Makes the stored text independent of which reply came first. The rows of page 1 are
        // already at the front of `linhas`, so the batches from page 2 on are appended after them.
        std::sort(paginas.entregues.begin(), paginas.entregues.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [_, lote] : paginas.entregues) {
            linhas->insert(linhas->end(), std::make_move_iterator(lote.begin()), std::make_move_iterator(lote.end()));
        }
    }
    // Pages may have been announced and still hold no equity options, which counts as a day
    // without data.
    if (linhas->empty()) {
        return std::unexpected(ErroDados::sem_dados(dia));
    }
    return texto_do_arquivo_bdi(bdi::Arquivo{std::move(*linhas)});
}

// Files "ABCD4" and "ABCD11" alike under "ABCD". Each list keeps the order of the quotes, which
// later settles ties in volume.
RaizesAVista raizes_a_vista(const TabelaCotacoes& cotacoes) {
    RaizesAVista raizes;
    for (const auto& c : cotacoes) {
        if (c.mercado != "010" || c.ticker.size() < 4) {
            continue;
        }
        // The root must end on a character boundary.
        if (c.ticker.size() > 4 && (static_cast<unsigned char>(c.ticker[4]) & 0xC0) == 0x80) {
            continue;
        }
        raizes[c.ticker.substr(0, 4)].emplace_back(c.ticker, c.volume);
    }
    return raizes;
}

std::optional<std::string> unit_ou_bdr_mais_negociado(std::string_view raiz,
                                                      const std::vector<std::pair<std::string, double>>& lista) {
    static constexpr std::array<std::string_view, 7> sufixos = {"11", "31", "32", "33", "34", "35", "39"};
    const std::pair<std::string, double>* melhor = nullptr;
    for (const auto& item : lista) {
        const std::string_view t = item.first;
        // Exactly two characters must follow the root: for "ABCD", "ABCD11" goes on, while "ABCD4"
        // and "ABCD11F" do not.
        if (t.size() != raiz.size() + 2 || !t.starts_with(raiz)) {
            continue;
        }
        if (std::find(sufixos.begin(), sufixos.end(), t.substr(raiz.size())) == sufixos.end()) {
            continue;
        }
        if (!melhor || item.second > melhor->second) {
            melhor = &item;
        }
    }
    if (!melhor) {
        return std::nullopt;
    }
    return melhor->first;
}

// Works out the underlying from the character that follows the root in the ISIN. For root "ABCD",
// an ISIN starting "BRABCD4" points to "ABCD4"; a 9 in that place means a unit or receipt, chosen
// by volume. Any other character gives no record.
std::optional<Registro> isin_do_ativo(const RaizesAVista& raizes, const bdi::Linha& linha) {
    const std::string_view isin = linha.isin;
    // The length test also guarantees that the character read after the root exists.
    if (!isin.starts_with("BR") || isin.size() <= 2 + linha.raiz.size() ||
        isin.substr(2, linha.raiz.size()) != linha.raiz) {
        return std::nullopt;
    }
    // The keys are four bytes long, so a row whose root has another length finds nothing.
    const auto it = raizes.find(linha.raiz);
    if (it == raizes.end()) {
        return std::nullopt;
    }
    const char c = isin[2 + linha.raiz.size()];
    std::optional<std::string> ativo;
    if (c >= '3' && c <= '8') {
        const std::string candidato = linha.raiz + c;
        // The ticker built from the ISIN counts only if it was quoted in the session; otherwise
        // the row is given up rather than tied to a share without a price.
        const bool existe = std::any_of(it->second.begin(), it->second.end(),
                                        [&](const auto& item) { return item.first == candidato; });
        if (existe) {
            ativo = candidato;
        }
    } else if (c == '9') {
        ativo = unit_ou_bdr_mais_negociado(linha.raiz, it->second);
    }
    if (!ativo) {
        return std::nullopt;
    }
    Registro r;
    r.ser = linha.serie;
    r.mer = linha.raiz;
    // Market code 80 marks a put and 70 a call.
    r.tMerc = linha.venda ? "80" : "70";
    r.ativo = std::move(ativo);
    r.poCob = linha.coberta;
    r.posTr = linha.travada;
    r.posDe = linha.descoberta;
    r.posTo = linha.total;
    return r;
}

std::expected<std::vector<Registro>, ErroDados> ler_arquivo_bdi(std::string_view texto,
                                                                const TabelaCotacoes& cotacoes) {
    auto arquivo = ler_texto_bdi(texto);
    if (!arquivo) {
        return std::unexpected(std::move(arquivo.error()));
    }
    // Built once for all rows, so each row costs a hash lookup and a scan of one root's few
    // tickers.
    const auto raizes = raizes_a_vista(cotacoes);
    std::vector<Registro> registros;
    registros.reserve(arquivo->linhas.size());
    for (const auto& linha : arquivo->linhas) {
        // Unresolved rows vanish without an error, so valid text can still give an empty list.
        if (auto r = isin_do_ativo(raizes, linha)) {
            registros.push_back(std::move(*r));
        }
    }
    return registros;
}

}  // namespace qor::data
