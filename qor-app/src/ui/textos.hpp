// Money and percentage texts shared by the screens' cells and labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor::app::ui {

// `formatar_reais` without its leading "R$ " (a text that does not start with it is left as is).
std::string dinheiro_sem_simbolo(double valor);
// `formatar_reais` with every "R$" replaced by `moeda` (for example "US$").
std::string rotulo_de_dinheiro(std::string_view moeda, double valor);
// Absent: "—"; present: the fraction × 100 with 2 decimals and "%".
std::string texto_de_percentual(std::optional<double> fracao);
// The fraction × 100 with a "-" sign only, 2 to 4 decimals by size, "<0,001%" for the tiniest, "0,00%" for 0.
std::string percentual_com_sinal(double fracao);

}  // namespace qor::app::ui
