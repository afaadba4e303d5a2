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

std::expected<bool, ErroDados> buscar_posicoes_b3(year_month_day data, const ServicosB3& servicos) {
    const std::string url = url_posicoes(servicos, data);
    auto cliente = http::Cliente::criar({kAgenteB3, std::nullopt, servicos.sonda_total, {}});
    if (!cliente) {
        return std::unexpected(ErroDados::busca(url, cliente.error()));
    }
    auto resposta = cliente->head(url);
    if (!resposta) {
        if (resposta.error().tempo_esgotado()) {
            return false;
        }
        return std::unexpected(ErroDados::busca(url, resposta.error().descricao));
    }
    const auto tipo = resposta->cabecalho("Content-Type");
    return tipo && tipo_json_visivel(*tipo);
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
        if (!publicado) {
            const auto disponivel = bdi_disponivel(dia, opcoes.servicos);
            publicado = disponivel && *disponivel;  // an error of the table is dropped
        }
        if (!publicado) {
            auto sonda = buscar_posicoes_b3(dia, opcoes.servicos);
            if (!sonda) {
                return std::unexpected(std::move(sonda.error()));
            }
            publicado = *sonda;
        }
        if (publicado) {
            auto pregao = montar_dia_b3(dia, opcoes);
            if (pregao || !pregao.error().e<ErroDados::SemDados>()) {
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
