// The content of the two dialogs asked before an analysis of the marked assets: the confirmation and the
// closed-market warning. The shell hosts them in its modal window and acts on what they answer.
#pragma once

#include <cstddef>
#include <string_view>

#include "analise/confirmacoes.hpp"
#include "modal/modal.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

enum class RespostaDoDialogo { Nada, Confirmar, Fechar };

// "Analisar {tickers}, {moment}." with the confirm and "Agora não" buttons under the header.
RespostaDoDialogo confirmacao_da_analise(modal::Conteudo& c, std::string_view tickers, std::string_view momento,
                                         std::size_t marcados);
// The next session, the session message and, when nothing new traded, the advice line.
RespostaDoDialogo aviso_mercado_fechado(modal::Conteudo& c, const ia::MercadoFechado& m);

}  // namespace qor::app::telas::analise
