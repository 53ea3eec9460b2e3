/*
 * Checks text from outside by shape alone, without touching the store. Names are decoded code
 * point by code point, so their limit counts characters and not bytes, and the first problem found
 * is the one reported. The identifier checks work on plain ASCII bytes: a length limit plus an
 * alphabet that each character must belong to.
 */
#include "server/Validation.h"

namespace bulwark::board {

namespace {

// Unlike std::isalnum this does not depend on the locale, and the negative char values of
// non-ASCII bytes simply fail.
bool Alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

template <typename Pred>
bool All(std::string_view s, Pred pred) {
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

// Decodes one code point at s[i], advancing i; -1 for anything that is not shortest-form
// UTF-8 of a scalar value (overlongs, surrogates, past U+10FFFF, truncated sequences).
long DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    long cp;
    long min;
    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // value that needs this length. For C3 A9: cp starts at 3, then (3 << 6) | 0x29 = 0xE9, which
    // is at least 0x80 and so accepted.
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
    else return -1;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i++]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

bool ControlOrSeparator(long cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);  // direction overrides
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) {
    std::size_t count = 0;
    bool visible = false;
    for (std::size_t i = 0; i < name.size();) {
        const long cp = DecodeUtf8(name, i);
        if (cp < 0) return "name is not valid UTF-8";
        if (ControlOrSeparator(cp)) return "name contains a control character";
        if (cp != ' ') visible = true;
        // Counted per code point, so the 25th one ends the check however many bytes came before.
        if (++count > kMaxNameCodePoints)
            return "name is longer than " + std::to_string(kMaxNameCodePoints) + " characters";
    }
    // Reached with no characters at all or with nothing but spaces.
    if (!visible) return "name is empty";
    return std::nullopt;
}

bool IsBoardName(std::string_view s) {
    return !s.empty() && s.size() <= 32 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9')) &&
           All(s, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

bool IsAchievementId(std::string_view s) {
    return !s.empty() && s.size() <= 64 && Alnum(s[0]) &&
           All(s, [](char c) { return Alnum(c) || c == '_' || c == '.' || c == '-'; });
}

bool IsIdempotencyKey(std::string_view s) {
    return !s.empty() && s.size() <= 64 && All(s, [](char c) { return Alnum(c) || c == '_' || c == '-'; });
}

bool IsPlayerId(std::string_view s) { return s.size() == 32 && All(s, LowerHex); }
bool IsTokenText(std::string_view s) { return s.size() == 64 && All(s, LowerHex); }

bool IsGameVersion(std::string_view s) {
    return !s.empty() && s.size() <= 32 && All(s, [](char c) { return Alnum(c) || c == '.' || c == '+' || c == '-'; });
}

bool IsDay(std::string_view s) {
    // The length test comes first because the fixed indexes below rely on ten characters.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    const int month = (s[5] - '0') * 10 + (s[6] - '0');
    const int day = (s[8] - '0') * 10 + (s[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace bulwark::board
