// The rules of the analysis pane that need no window: which analysis of a ticker is shown, the change since
// the last close, the widths and heights of its blocks, the texts of its reference block, of the entries of
// each side and of the full analysis. Pure; rebuilt every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "telas/analise/auxiliares.hpp"
#include "telas/analise/estado.hpp"

namespace qor::app::telas::analise {

// The followed analyses of `ticker`, newest first (equal instants keep file order).
std::vector<const ia::Acompanhada*> analises_mais_novas_primeiro(std::span<const ia::Acompanhada> analises,
                                                                const std::string& ticker);

// The change shown beside the price: from the analysis's own close when it lies at least 0.005 away,
// else from the list's previous close of that session; none when neither can be used.
struct Variacao {
    double fracao = 0.0;
    ia::Data base{};  // the session of the close it is measured from
};
std::optional<Variacao> variacao_da_analise(const ia::Acompanhada& a, const ListaDeAtivos* lista);

// "Análise 3 de 3 · Cadeia de opções de 11/12/2026 · Fechamento: R$ 38,10".
std::string linha_da_analise(std::size_t n, std::uint64_t posicao, const ia::Acompanhada& a);
// "11/12/2026 16:30", with " ↩" for a retrospective analysis, then " · " and the status text.
std::string texto_do_item_do_historico(const ia::Acompanhada& a, SituacaoAnalise situacao);
// "11/12/2026 16:30".
std::string data_e_hora(ia::DataHora t);

// Widths (pixels) of the reference block's columns for an available width `w`: the first never narrower than
// `primeira_minima`, so its one price is never broken over two lines.
struct LargurasDeReferencia {
    float primeira = 0.0f;
    float outras = 0.0f;
};
LargurasDeReferencia larguras_de_referencia(float w, float primeira_minima = 0.0f);

// The bottom panel for `f` points available and a plan `l` points high: its height when fixed, or its
// default and limits when the user may drag it.
struct AlturaDoPainel {
    float altura = 0.0f;
    float minima = 0.0f;
    float maxima = 0.0f;
    bool redimensionavel = false;
};
AlturaDoPainel altura_do_painel_inferior(float f, float l, bool maximizado, bool minimizado);

// "—", or the first three prices of the side joined by "  ·  ".
std::string precos_do_lado(std::span<const ia::PontoGravado* const> lado);
// One line per level of the side ("R$ 39,30 — resistência (11/12): teste e recuo"), or the sentence for an
// empty side.
std::string detalhe_do_lado(const ia::Acompanhada& a, std::span<const ia::PontoGravado* const> lado);

// The label of the caveats sub-tab ("Ressalvas" or "Ressalvas (n)") and whether it is coloured as a warning.
struct RotuloDasRessalvas {
    std::string texto;
    bool aviso = false;
};
RotuloDasRessalvas rotulo_das_ressalvas(const Ressalvas& r);

// ---- entries of one side ----

// The status of one trigger in its card: text, palette role of its chip and hover text.
struct SituacaoDoGatilho {
    const char* texto;
    std::size_t cor;
    const char* dica;
};
SituacaoDoGatilho situacao_do_gatilho(const ia::Acompanhada& a, const ia::GatilhoGravado& g);

// "Comprar 100 PETRL393 (call) de R$ 39,30" per leg.
std::vector<std::string> rotulos_pernas(std::span<const ia::PernaGravada> pernas);
// "R$ 39,30" per leg.
std::vector<std::string> textos_precos(std::span<const ia::PernaGravada> pernas);
// The legs' symbols joined by " + ", "—" without legs.
std::string estrutura_do_gatilho(const ia::GatilhoGravado& g);
// The hover text of that structure: the legs, a blank line, the name and the reason.
std::string dica_da_estrutura(const ia::GatilhoGravado& g);
// The session mark of an entry sentence when the plan mixes both sessions, else empty.
std::string sufixo_de_sessao(const ia::Acompanhada& a, const ia::GatilhoGravado& g);
// "Entrada condicionada ao fechamento acima de 39,30. Cancelar se fechar abaixo de 38,00 antes do gatilho."
std::string frase_de_entrada(const ia::Acompanhada& a, const ia::GatilhoGravado& g);
// This side's triggers, the rest of the analysed session first, plan order within each.
std::vector<const ia::GatilhoGravado*> gatilhos_do_cartao(const ia::Acompanhada& a, bool acima);

// ---- full analysis ----

// "6 pontos (1 tocados) · 2 gatilhos (1 disparados)".
std::string resumo_da_analise(const ia::Acompanhada& a);
// Whether a trigger of that side fired (the scenario's title takes the side's colour).
bool lado_disparou(const ia::Acompanhada& a, bool acima);

}  // namespace qor::app::telas::analise
