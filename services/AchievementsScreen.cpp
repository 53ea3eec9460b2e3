/*
 * Fills a fixed set of rows from a list of entries, then flies the panel in.
 */
#include "services/AchievementsScreen.h"

#include "engine/GameObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace bulwark {

void AchievementsScreen::Show(const std::vector<Entry>& entries) {
    // Runs over the rows, not the entries: with 5 rows and 3 entries the last two rows are
    // disabled, and entries beyond the rows are not shown. Widgets missing from a row are skipped.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool used = i < entries.size();
        const Entry empty;
        const Entry& e = used ? entries[i] : empty;
        if (auto* b = row.badge.Get()) {
            b->SetEnabled(used);
            b->color = e.unlocked ? unlockedBadge : lockedBadge;
        }
        if (auto* t = row.title.Get()) {
            t->SetEnabled(used);
            t->SetText(e.unlocked ? e.title : e.title + "  (locked)");
            t->color = e.unlocked ? unlockedText : lockedText;
        }
        if (auto* d = row.detail.Get()) {
            d->SetEnabled(used);
            d->SetText(e.unlocked ? e.description + "  Unlocked " + e.date : e.description);
            d->color = e.unlocked ? unlockedText : lockedText;
        }
    }
    FlyIn();
}

} // namespace bulwark
