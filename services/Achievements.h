#pragma once
// The game's achievements: id (the game service's), title and what earns it.
#include <span>
#include <string_view>

namespace bulwark {

struct AchievementInfo {
    std::string_view id;
    std::string_view title;
    std::string_view description;
};

namespace achievements {
inline constexpr std::string_view kFirstBlock = "first_block";
inline constexpr std::string_view kThousandPoints = "points_1000";
inline constexpr std::string_view kWaveOfFifty = "wave_50";
inline constexpr std::string_view kTenGames = "games_10";
inline constexpr std::string_view kVolleyOfTwenty = "volley_20";

inline constexpr AchievementInfo kAll[] = {
    {kFirstBlock, "First Crack", "Destroy a block."},
    {kThousandPoints, "Four Digits", "Score 1,000 points in one game."},
    {kWaveOfFifty, "Stone Wall", "Hold out against a wave of health 50."},
    {kTenGames, "Regular", "Play ten games."},
    {kVolleyOfTwenty, "Hailstorm", "Fire a volley of 20 balls."},
};

// The entry for `id`, or null.
inline const AchievementInfo* Find(std::string_view id) {
    for (const AchievementInfo& a : kAll)
        if (a.id == id) return &a;
    return nullptr;
}
} // namespace achievements

} // namespace bulwark
