#include "b3/sessao.hpp"

#include <algorithm>

#include "b3/bdi/bdi.hpp"
#include "b3/calendario.hpp"
#include "b3/cotahist.hpp"
#include "b3/downloads.hpp"
#include "http/cliente.hpp"
#include "utf8.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

// A cached file of the day that can be read and passes the JSON check.
bool json_no_cache(const OpcoesPregao& opcoes, year_month_day dia, std::string_view tipo) {
    if (!opcoes.cache) {
        return false;
    }
    auto lido = ler_arquivo_se_existir(*opcoes.cache / nome_no_cache(dia, tipo));
    return lido && *lido && parece_json(**lido);
}

bool tipo_json_visivel(std::string_view tipo) {
    const bool visivel = std::all_of(tipo.begin(), tipo.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b <= 0x7E);
    });
    return visivel && tipo.find("json") != std::string_view::npos;
}

// The BDI text of the day: from the cache when a cached copy passes the check (unless
// `ignorar_cache`), otherwise from B3, kept in the cache when there is one.
struct TextoBdi {
    std::string texto;
    bool do_cache = false;
};

std::optional<TextoBdi> texto_bdi(year_month_day dia, const OpcoesPregao& opcoes, bool ignorar_cache) {
    if (opcoes.cache && !ignorar_cache) {
        const auto caminho = *opcoes.cache / nome_no_cache(dia, kBdiJson);
        if (auto lido = ler_arquivo_se_existir(caminho); lido && *lido) {
            if (parece_json(**lido)) {
                return TextoBdi{std::move(**lido), true};
            }
            std::error_code ignorado;
            std::filesystem::remove(caminho, ignorado);
        }
    }
    auto baixado = buscar_bdi(dia, opcoes.servicos);
    if (!baixado) {
        return std::nullopt;  // the reserve file stands in
    }
    if (opcoes.cache) {
        // A cache that cannot be written only costs a later download; the table just read
        // is still the better source (the reserve file has no index options).
        (void)gravar_no_cache(*opcoes.cache, nome_no_cache(dia, kBdiJson), *baixado);
    }
    return TextoBdi{std::move(*baixado), false};
}

}  // namespace

namespace {

// What the probe learnt: whether the day is published and whether B3 itself said so. A time-out
// or a success status with a page that is not JSON (a proxy's or captive portal's page) says
// nothing about the day.
struct Sonda {
    bool publicado = false;
    bool conclusiva = true;
    std::string url;
    std::string motivo;  // why it was not conclusive
};

std::expected<Sonda, ErroDados> sondar_publicacao(year_month_day data, const ServicosB3& servicos) {
    Sonda sonda;
    sonda.url = url_posicoes(servicos, data);
    auto cliente = http::Cliente::criar({kAgenteB3, std::nullopt, servicos.sonda_total, {}});
    if (!cliente) {
        return std::unexpected(ErroDados::busca(sonda.url, cliente.error()));
    }
    auto resposta = cliente->head(sonda.url);
    if (!resposta) {
        if (resposta.error().tempo_esgotado()) {
            sonda.conclusiva = false;
            sonda.motivo = resposta.error().descricao;
            return sonda;
        }
        return std::unexpected(ErroDados::busca(sonda.url, resposta.error().descricao));
    }
    const auto tipo = resposta->cabecalho("Content-Type");
    sonda.publicado = tipo && tipo_json_visivel(*tipo);
    if (!sonda.publicado && resposta->sucesso()) {
        sonda.conclusiva = false;
        sonda.motivo = "a B3 devolveu uma página que não é o arquivo";
    }
    return sonda;
}

}  // namespace

std::expected<bool, ErroDados> buscar_posicoes_b3(year_month_day data, const ServicosB3& servicos) {
    auto sonda = sondar_publicacao(data, servicos);
    if (!sonda) {
        return std::unexpected(std::move(sonda.error()));
    }
    return sonda->publicado;
}

std::expected<Pregao, ErroDados> montar_dia_b3(year_month_day data, const OpcoesPregao& opcoes) {
    auto cotahist = conteudo_cotahist_do_dia(data, opcoes.cache, opcoes.servicos);
    if (!cotahist) {
        return std::unexpected(std::move(cotahist.error()));
    }

    if (auto bdi = texto_bdi(data, opcoes, false)) {
        auto pregao = montar_pelo_bdi(data, opcoes, bdi->texto, *cotahist);
        if (pregao || !bdi->do_cache) {
            return pregao;
        }
        // A cached table cut short still starts with "{": drop it and fetch the table again.
        std::error_code ignorado;
        std::filesystem::remove(*opcoes.cache / nome_no_cache(data, kBdiJson), ignorado);
        if (auto de_novo = texto_bdi(data, opcoes, true)) {
            return montar_pelo_bdi(data, opcoes, de_novo->texto, *cotahist);
        }
    }

    return baixar_e_ler(url_posicoes(opcoes.servicos, data), opcoes.cache, nome_no_cache(data, kPosicoesJson),
                        parece_json, data, opcoes.servicos,
                        [&](const std::string& bytes) -> std::expected<Pregao, ErroDados> {
                            if (auto falha = falha_utf8(bytes)) {
                                return std::unexpected(ErroDados::formato(
                                    kFontePosicoesB3, "resposta não é UTF-8: " + falha->descricao));
                            }
                            return montar_pela_reserva(data, opcoes, bytes, *cotahist);
                        });
}

std::expected<Pregao, ErroDados> buscar_dia_b3(year_month_day data, unsigned tentativas, const OpcoesPregao& opcoes,
                                               const AoPularDia& ao_pular) {
    const unsigned n = std::max(tentativas, 1u);
    year_month_day dia = data;
    for (unsigned tentativa = 0; tentativa < n; ++tentativa) {
        bool publicado = json_no_cache(opcoes, dia, kBdiJson) || json_no_cache(opcoes, dia, kPosicoesJson);
        bool tabela_respondeu = true;
        if (!publicado) {
            const auto disponivel = bdi_disponivel(dia, opcoes.servicos);
            publicado = disponivel && *disponivel;  // an error of the table is dropped
            tabela_respondeu = disponivel.has_value();
        }
        if (!publicado) {
            auto sonda = sondar_publicacao(dia, opcoes.servicos);
            if (!sonda) {
                return std::unexpected(std::move(sonda.error()));
            }
            // Neither the table nor the probe said the day is missing: a B3 that did not answer
            // (or a page standing in for it) is a failed download, not a day to skip, or an older
            // session would be shown as the latest.
            if (!sonda->publicado && !sonda->conclusiva && !tabela_respondeu) {
                return std::unexpected(ErroDados::busca(sonda->url, sonda->motivo));
            }
            publicado = sonda->publicado;
        }
        if (publicado) {
            auto pregao = montar_dia_b3(dia, opcoes);
            // Only a clean "not found" sends the load to the day before; a reply that was not the
            // file is a failure of this day, as it is for the closes check.
            if (pregao || !pregao.error().dia_nao_publicado()) {
                return pregao;
            }
        }
        if (ao_pular) {
            ao_pular(dia);
        }
        if (tentativa + 1 < n) {
            dia = pregao_anterior(dia);
        }
    }
    return std::unexpected(ErroDados::sem_dados(dia));
}

}  // namespace qor::data
