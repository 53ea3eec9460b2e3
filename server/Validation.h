// What outside input may look like before it reaches the store. Everything the store
// keeps from a request passed one of these; names are kept as data only (no key, path
// or command is ever built from a name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bulwark::board {

inline constexpr std::size_t kMaxNameCodePoints = 24;
inline constexpr std::int64_t kMaxScore = 1'000'000'000'000;

// Why a player name is refused (bad UTF-8, a control character, blank, too long), or none.
std::optional<std::string> NameProblem(std::string_view name);

// Identifiers that become part of store keys: a small alphabet, so nothing like `../`,
// `{`, spaces or line breaks can get in.
bool IsBoardName(std::string_view s);        // [a-z0-9][a-z0-9_-]{0,31}
bool IsAchievementId(std::string_view s);    // [A-Za-z0-9][A-Za-z0-9_.-]{0,63}
bool IsIdempotencyKey(std::string_view s);   // [A-Za-z0-9_-]{1,64}
bool IsPlayerId(std::string_view s);         // 32 lowercase hex digits
bool IsTokenText(std::string_view s);        // 64 lowercase hex digits
bool IsGameVersion(std::string_view s);      // [0-9A-Za-z.+-]{1,32}
bool IsDay(std::string_view s);              // YYYY-MM-DD

}  // namespace bulwark::board
