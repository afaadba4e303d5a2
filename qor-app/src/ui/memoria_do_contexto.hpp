// Values a widget keeps between frames under an item id, one set per ImGui context: a context that is
// destroyed takes its values with it, so a later context that reuses the same ids starts clean.
#pragma once

#include <map>
#include <set>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

namespace qor::app::ui {

// UI thread only. Meant as a function-local static: it must outlive every context it served.
template <class T>
class MemoriaDoContexto {
public:
    // The value under `id` in the current context, made with `T{}` on first use.
    T& operator[](ImGuiID id) { return valores_[{contexto(), id}]; }
    // The value under `id`, or null.
    T* achar(ImGuiID id) {
        auto it = valores_.find({contexto(), id});
        return it == valores_.end() ? nullptr : &it->second;
    }
    void apagar(ImGuiID id) { valores_.erase({contexto(), id}); }

private:
    ImGuiContext* contexto() {
        ImGuiContext* c = ImGui::GetCurrentContext();
        if (!servidos_.contains(c)) {
            ImGuiContextHook gancho;
            gancho.Type = ImGuiContextHookType_Shutdown;
            gancho.Callback = &esquecer;
            gancho.UserData = this;
            ImGui::AddContextHook(c, &gancho);
            servidos_.insert(c);
        }
        return c;
    }
    static void esquecer(ImGuiContext* c, ImGuiContextHook* gancho) {
        auto* m = static_cast<MemoriaDoContexto*>(gancho->UserData);
        std::erase_if(m->valores_, [c](const auto& par) { return par.first.first == c; });
        m->servidos_.erase(c);
    }

    std::map<std::pair<ImGuiContext*, ImGuiID>, T> valores_;
    std::set<ImGuiContext*> servidos_;
};

}  // namespace qor::app::ui
