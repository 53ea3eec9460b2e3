/*
 * Fills a fixed set of row widgets from a list of entries, then has the panel fly in. Show walks
 * the widgets, not the entries, so entries past the last row are left out and rows past the last
 * entry are switched off.
 */
#include "services/LeaderboardScreen.h"

#include "engine/GameObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace bulwark {

std::string LeaderboardScreen::Clamp(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, 0 when it cannot start a sequence: 0xC3 >> 5 is 6, so
        // two bytes.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        for (std::size_t k = 1; n && k < n; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) n = 0;
        const bool control = n == 0 || (n == 1 && (c < 0x20 || c == 0x7f)) ||
                             (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        // Tested before the next character is added: with a limit of 3, "abc" stays as it is and
        // "abcd" becomes "abc…".
        if (points == limit) {
            out += "\xE2\x80\xA6";  // …
            break;
        }
        if (control) out.push_back(' ');
        else out.append(text.substr(i, n));
        ++points;
        // A broken byte is stepped over alone, so the characters after it are still read.
        i += n ? n : 1;
    }
    return out;
}

void LeaderboardScreen::Show(const std::string& boardTitle, const std::vector<Entry>& entries) {
    if (auto* t = title.Get()) t->SetText(boardTitle);
    if (auto* e = emptyText.Get()) e->SetEnabled(entries.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool used = i < entries.size();
        // An unused row takes the same path with an empty entry, which blanks the texts of an
        // earlier Show.
        const Entry empty;
        const Entry& e = used ? entries[i] : empty;
        if (auto* b = row.background.Get()) {
            b->SetEnabled(used);
            b->color = e.playersBest ? highlightColor : e.pending ? pendingColor : rowColor;
        }
        const engine::Color ink = e.playersBest ? highlightTextColor : textColor;
        auto set = [used, ink](const engine::Ref<engine::UIText>& label, const std::string& text) {
            if (auto* l = label.Get()) {
                l->SetEnabled(used);
                l->ellipsize = true;
                l->color = ink;
                l->SetText(text);
            }
        };
        set(row.rank, used && e.rank > 0 ? std::to_string(e.rank) : "");
        set(row.name, Clamp(e.name, kNameLimit));
        set(row.score, used && !e.gap ? std::to_string(e.score) : "");
        set(row.date, Clamp(e.date, kDateLimit));
    }
    FlyIn();
}

} // namespace bulwark
