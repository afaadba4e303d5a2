// A framed group: a thin rounded border around content laid out with an inner margin, over the whole width
// available. ImGui 1.86 has no group box and its child windows cannot grow to fit their content, so the frame
// is a child window sized by the height its content took in the previous frame.
#pragma once

#include <functional>

namespace qor::app::ui {

// Draws `conteudo` inside the frame `id` at the cursor. The first frame of a group guesses its height; it is
// exact from the next frame on. The mouse wheel over the group scrolls the window around it.
void grupo_com_moldura(const char* id, const std::function<void()>& conteudo);

}  // namespace qor::app::ui
