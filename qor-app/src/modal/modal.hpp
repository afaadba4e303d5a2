// The system's own modal dialog: a veil over the whole window, a centred card that grows into place when
// it opens, closed by its content, a click on the veil or Escape. The content belongs to the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "ui/paleta.hpp"
#include "ui/repintura.hpp"

namespace qor::app::modal {

struct ParametrosModal {
    std::string id;      // the toolkit's id of the dialog, and the base of its veil's and opening instant's ids
    std::string titulo;  // handed to the content
    float largura = 560.0f;  // points, frame margins included
    std::optional<std::pair<std::uint8_t, ui::Cor>> icone;
};

// What the content is given on each frame; it may set `fechar`.
struct Conteudo {
    float largura = 0.0f;  // points available to the content: `largura` − 56
    const std::string& titulo;
    std::optional<std::pair<std::uint8_t, ui::Cor>> icone;
    const ui::Paleta& paleta;
    bool fechar = false;
};

// The toolkit around a dialog: where repaints are asked for (none in tests) and whether animations run.
struct AmbienteModal {
    ui::PedidosDeRepintura* repintura = nullptr;
    bool animacoes = true;
};

// Draws the dialog for this frame; true when it closed on this frame. The caller keeps it open by
// calling again on the next frame and stops calling once it closed.
bool mostrar(const ParametrosModal& parametros, const ui::Paleta& p, const std::function<void(Conteudo&)>& conteudo,
             const AmbienteModal& ambiente = {});

// Seconds since the dialog `id` was opened: restarts whenever a frame passed without it.
float instante_de_entrada(const std::string& id);

// The scale of the opening effect `segundos` after opening: 0.97 growing to 1 over 0.18 s, easing out;
// none (1) once done or when animations are off.
float escala_de_entrada(float segundos, bool animacoes);

// The tinted card: the colour at 10 % as fill, margins of 18 points, corner radius 12.
void moldura_de_dialogo(ui::Cor c, const std::function<void()>& conteudo);
// A 52-point badge (the colour at 22 %) with the icon inside, then the content in a column beside it.
void selo_com_texto(std::uint8_t icone, ui::Cor c, const std::function<void()>& conteudo);
// "Próximo pregão: dd/mm/aaaa" and the line on asking with the last published data.
void aviso_proximo_pregao(std::chrono::year_month_day data, ui::Cor forte, ui::Cor fraca);
// The 30-point close button with its hover text "Fechar"; true when clicked.
bool botao_de_fechar(const char* id, const ui::Paleta& p);

}  // namespace qor::app::modal
