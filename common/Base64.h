// Base64 (RFC 4648, with padding) for replays carried in JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark {

std::string Base64Encode(std::string_view bytes);
// Empty for anything that is not padded base64 of the standard alphabet.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace bulwark
