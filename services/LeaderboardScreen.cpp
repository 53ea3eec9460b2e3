#include "services/LeaderboardScreen.h"

#include "engine/GameObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark {

void LeaderboardScreen::Show(const std::string& boardTitle, const std::vector<Entry>& entries) {
    if (auto* t = title.Get()) t->SetText(boardTitle);
    if (auto* e = emptyText.Get()) e->SetEnabled(entries.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool used = i < entries.size();
        const Entry empty;
        const Entry& e = used ? entries[i] : empty;
        if (auto* b = row.background.Get()) {
            b->SetEnabled(used);
            b->color = e.playersBest ? highlightColor : rowColor;
        }
        auto set = [used](const engine::Ref<engine::UIText>& label, const std::string& text) {
            if (auto* l = label.Get()) {
                l->SetEnabled(used);
                l->SetText(text);
            }
        };
        set(row.rank, used ? std::to_string(e.rank) : "");
        set(row.name, e.name);
        set(row.score, used ? std::to_string(e.score) : "");
        set(row.date, e.date);
    }
    if (auto* fly = GetComponent<MenuPanelFlyIn>()) fly->MoveIn(MenuPanelFlyIn::Position::Right);
}

void LeaderboardScreen::Close() {
    if (auto* fly = GetComponent<MenuPanelFlyIn>()) fly->MoveOut(MenuPanelFlyIn::Position::Right);
}

} // namespace bulwark
