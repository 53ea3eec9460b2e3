/*
 * Turns the game service's statistics into label and value pairs and lays them over the rows the
 * scene provides. Open picks the data and the reason to give if there is none; Show fills the
 * widgets and then flies the panel in.
 */
#include "services/StatisticsScreen.h"

#include "engine/World.h"
#include "engine/ui/UIText.h"

#include <cmath>
#include <cstdio>

namespace bulwark {

std::vector<std::pair<std::string, std::string>> StatisticsScreen::Figures(const engine::GameService::Statistics& s) {
    char average[32];
    // Rounded first because %.0f alone takes halves to the even number: 2.5 would print as 2,
    // while std::round makes it 3.
    std::snprintf(average, sizeof average, "%.0f", std::round(s.average));
    return {
        {"Games played", std::to_string(s.games)},
        {"Best score", std::to_string(s.best)},
        {"Average score", s.games ? average : "-"},
        {"Blocks destroyed", std::to_string(s.blocksDestroyed)},
        {"Longest volley", std::to_string(s.longestVolley) + (s.longestVolley == 1 ? " block" : " blocks")},
        {"Highest wave health", std::to_string(s.highestWave)},
    };
}

void StatisticsScreen::Open() {
    const engine::GameService* service = world().services().gameService.get();
    if (!service) return Show(std::nullopt, kNotKept);
    // The reason is chosen even when statistics exist; Show then keeps the note switched off.
    Show(service->PlayerStatistics(), service->IsSignedIn() ? kNotKept : kNoStatistics);
}

void StatisticsScreen::Show(const std::optional<engine::GameService::Statistics>& statistics, const char* why) {
    const auto figures = statistics ? Figures(*statistics) : std::vector<std::pair<std::string, std::string>>{};
    // Rows beyond the figures are switched off, all of them when there are no statistics; figures
    // beyond the rows are not shown.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool used = i < figures.size();
        if (auto* l = rows[i].label.Get()) {
            l->SetEnabled(used);
            if (used) l->SetText(figures[i].first);
        }
        if (auto* v = rows[i].value.Get()) {
            v->SetEnabled(used);
            if (used) v->SetText(figures[i].second);
        }
    }
    if (auto* n = note.Get()) {
        n->SetEnabled(!statistics);
        n->SetText(why);
    }
    FlyIn();
}

} // namespace bulwark
