/*
 * Serves two worker requests by placing the network reads between the calculation steps. The first
 * takes the levels, downloads bars for each liquid asset, picks the signal day and posts the
 * classified list. The second walks the open operations and closes them with B3's daily closes,
 * read through a cache that lives for that one request. Both post progress as they go, and on
 * success they post the result and return nothing; an early return with a text means no result was
 * posted.
 */
#include "worker/lista_e_fechamentos.hpp"

#include "b3/cotahist.hpp"
#include "datas.hpp"
#include "worker/lista_do_dia.hpp"
#include "yahoo/cliente.hpp"

namespace qor::app {

using namespace std::chrono;

std::optional<std::string> montar_lista_do_dia(const MontarListaDoDia& p, const data::Pregao* pregao,
                                               const Saida& saida, const ServicosWorker& servicos) {
    if (!pregao) return "Carregue um pregão antes de montar a lista.";
    const year_month_day dia_da_lista{floor<days>(p.hora)};
    // A session of the same day is refused as well: levels of the 5th serve a list from the 6th
    // on.
    if (!(pregao->data < dia_da_lista)) {
        return "Os níveis são do pregão de " + data::texto_data_brasileira(pregao->data) +
               ", que não é anterior a hoje.";
    }
    saida.enviar(Progresso{"Calculando os níveis do mercado..."});
    const auto ativos = niveis_da_lista(*pregao);
    if (ativos.empty()) return texto_sem_liquidez(*pregao);

    auto cliente = data::cliente_yahoo(servicos.yahoo);
    if (!cliente) return cliente.error().texto();
    std::vector<std::optional<data::JanelaYahoo>> janelas;
    janelas.reserve(ativos.size());
    std::optional<std::string> ultimo_erro;
    bool alguma = false;
    for (std::size_t i = 0; i < ativos.size(); ++i) {
        saida.enviar(Progresso{"Baixando candles... " + std::to_string(i + 1) + "/" + std::to_string(ativos.size())});
        auto janela = data::buscar_janela_yahoo(ativos[i].ticker, *cliente);
        if (janela) {
            alguma = true;
            janelas.emplace_back(std::move(*janela));
        } else {
            ultimo_erro = janela.error().texto();
            // The empty slot keeps `janelas` aligned with `ativos`; skipping it would give the
            // following assets another ticker's bars.
            janelas.emplace_back(std::nullopt);
        }
    }
    // One window is enough to go on. Only when every download failed does the last error become
    // the answer.
    if (!alguma) return "Os candles não chegaram: " + ultimo_erro.value_or("");

    const auto dia = dia_do_sinal(janelas, pregao->data, dia_da_lista);
    if (!dia) return "Ainda não há candles depois do pregão de " + data::texto_data_brasileira(pregao->data) + ".";
    saida.enviar(ListaDoDia{classificar_lista(ativos, janelas, *dia, pregao->data, p.hora)});
    return std::nullopt;
}

std::expected<const simulador::Fechamentos*, std::string> fechamentos_de(CacheDeFechamentos& cache,
                                                                          year_month_day dia,
                                                                          const std::filesystem::path& pasta_cache,
                                                                          const data::ServicosB3& servicos) {
    auto it = cache.find(dia);
    if (it == cache.end()) {
        std::optional<std::filesystem::path> pasta;
        // An empty path is handed over as no folder at all.
        if (!pasta_cache.empty()) pasta = pasta_cache;
        auto f = data::buscar_cotahist(dia, pasta, servicos);
        if (f) {
            it = cache.emplace(dia, std::move(*f)).first;
        } else if (f.error().dia_nao_publicado()) {
            // An unpublished day is remembered as none, so later operations do not ask for it
            // again. Other failures are not stored and go back as errors.
            it = cache.emplace(dia, std::nullopt).first;
        } else {
            return std::unexpected("Não consegui os fechamentos de " + data::texto_data_brasileira(dia) + ": " +
                                   f.error().texto());
        }
    }
    // The pointer leads into the map's own entry. `std::map` does not move entries on insertion,
    // so the signal day's closes stay valid while later days are added.
    return it->second ? &*it->second : nullptr;
}

std::optional<std::string> conferir_fechamentos(ConferirFechamentos p, const Saida& saida,
                                                const ServicosWorker& servicos) {
    saida.enviar(Progresso{"Conferindo os fechamentos na B3..."});
    CacheDeFechamentos cache;
    for (simulador::Operacao& op : p.operacoes) {
        // Closed operations, and those whose signal is from today or later, go back unchanged.
        if (!op.aberta() || !(op.data < p.hoje)) continue;
        auto sinal = fechamentos_de(cache, op.data, p.pasta_cache, servicos.b3);
        // A failed read ends the whole request: operations already updated in `p` are not posted.
        if (!sinal) return sinal.error();
        if (!*sinal) {
            // The flag tells whether the signal day's closes were found: false here, true after
            // the loop.
            simulador::encerrar_sem_pregao(op, false, p.hoje);
            continue;
        }
        // Counts calendar days: for a Friday signal, n = 1 and 2 fall on the weekend and n = 3
        // tries Monday. Today itself is still tried.
        for (int n = 1; n <= simulador::kDiasParaSaida; ++n) {
            const year_month_day d{sys_days{op.data} + days{n}};
            if (d > p.hoje) break;
            const weekday w{sys_days{d}};
            if (w == Saturday || w == Sunday) continue;
            auto saida_do_dia = fechamentos_de(cache, d, p.pasta_cache, servicos.b3);
            if (!saida_do_dia) return saida_do_dia.error();
            if (!*saida_do_dia) continue;
            simulador::fechar_operacao(op, **sinal, **saida_do_dia, d);
            break;
        }
        // Also reached after `fechar_operacao`, so it has to leave a closed operation as it is.
        simulador::encerrar_sem_pregao(op, true, p.hoje);
    }
    saida.enviar(FechamentosConferidos{std::move(p.operacoes)});
    return std::nullopt;
}

}  // namespace qor::app
