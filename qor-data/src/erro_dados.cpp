/*
 * Puts the data layer's errors and source stamps into Portuguese. An error's text comes from
 * visiting its variant with one overload per alternative, and the stream operator goes through
 * that same text. Stamps are built from the formatted moment, the mode's name and an optional
 * detail.
 */
#include "erro_dados.hpp"

#include <fmt/format.h>

#include <ostream>

#include "datas.hpp"
#include "falhas_de_servico.hpp"

namespace qor::data {

namespace {

// The visitor behind `ErroDados::texto`. A new alternative in the variant needs an overload here
// that returns std::string, or the visit does not compile.
struct Texto {
    std::string operator()(const ErroDados::Io& e) const { return fmt::format("erro de I/O em {}: {}", e.alvo, e.erro); }
    std::string operator()(const ErroDados::Csv& e) const { return fmt::format("CSV inválido: {}", e.erro); }
    std::string operator()(const ErroDados::ColunaAusente& e) const {
        return fmt::format("coluna obrigatória ausente: {}", e.coluna);
    }
    std::string operator()(const ErroDados::NaLinha& e) const { return fmt::format("linha {}: {}", e.linha, e.texto); }
    // The fields are not printed in declaration order: primeiro "A", segundo "10", terceiro "12"
    // and campo "spot" give "A: spot inconsistente entre as linhas (10 e 12)".
    std::string operator()(const ErroDados::Inconsistente& e) const {
        return fmt::format("{}: {} inconsistente entre as linhas ({} e {})", e.primeiro, e.campo, e.segundo,
                           e.terceiro);
    }
    std::string operator()(const ErroDados::SemTaxa&) const {
        return "taxa livre de risco não informada: inclua a coluna `risk_free` ou passe um valor";
    }
    std::string operator()(const ErroDados::Formato& e) const {
        return fmt::format("{}: formato inesperado — {}", e.fonte, e.detalhe);
    }
    // Only the text is shown; `recusa` and `retry_after` have to be read from the alternative
    // itself.
    std::string operator()(const ErroDados::Mensagem& e) const { return e.texto; }
    // The address is kept out of the returned text and sent to the diagnostic output, so asking
    // for this text has a side effect.
    std::string operator()(const ErroDados::Busca& e) const { return texto_da_busca(e.alvo, e.detalhe); }
    std::string operator()(const ErroDados::Recusado& e) const {
        return fmt::format("recusado ({}): {}", e.codigo, e.mensagem);
    }
    std::string operator()(const ErroDados::SemPrompt&) const {
        return "a análise está indisponível: o servidor não entregou o prompt";
    }
    std::string operator()(const ErroDados::SemDados& e) const {
        // The same flag makes `dia_nao_publicado` false, so this wording marks a day that may
        // still be published.
        if (e.resposta_sem_o_arquivo) return "a B3 respondeu sem o arquivo de " + texto_data_brasileira(e.data);
        return "sem dados para " + texto_data_brasileira(e.data);
    }
    std::string operator()(const ErroDados::AtivoNaoEncontrado& e) const {
        return fmt::format("ativo não encontrado na fonte: {}", e.ticker);
    }
    std::string operator()(const ErroDados::NaoSuportado& e) const {
        return fmt::format("não suportado por esta fonte: {}", e.oque);
    }
    std::string operator()(const ErroDados::Calculo& e) const { return "cálculo: " + e.erro.texto(); }
};

}  // namespace

ErroDados resposta_ilegivel(std::string fonte, const std::string& detalhe) {
    // Must run before the return, which moves `fonte` away.
    registrar_detalhe("JSON", fmt::format("{}: {}", fonte, detalhe));
    return ErroDados::formato(std::move(fonte), "resposta ilegível");
}

std::string ErroDados::texto() const { return std::visit(Texto{}, valor); }

std::ostream& operator<<(std::ostream& saida, const ErroDados& erro) { return saida << erro.texto(); }

// Returns string literals, so the caller neither frees nor copies them.
const char* texto_modo(ModoFonte modo) {
    switch (modo) {
        case ModoFonte::Intradiario:
            return "intradiário";
        case ModoFonte::FechamentoD1:
            return "fechamento (D-1)";
        case ModoFonte::ImportacaoManual:
            return "importação manual";
    }
    // Reached only by a value outside the enumerators; the pointer must not be null because
    // `texto_data_hora` formats it as a string.
    return "";
}

std::string texto_data_hora(const CarimboFonte& carimbo) {
    auto texto = fmt::format("{} — {}", texto_data_hora_minuto(carimbo.momento), texto_modo(carimbo.modo));
    // Without a detail the text ends at the mode, with no empty brackets.
    if (carimbo.detalhe) {
        texto += " (" + *carimbo.detalhe + ")";
    }
    return texto;
}

}  // namespace qor::data
