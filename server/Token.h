// Secrets and identifiers from the operating system's random source (OpenSSL's
// RAND_bytes), and the SHA-256 under which a token is stored: the store never holds a
// token itself, so a copy of the data signs nobody in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bulwark::board {

// `bytes` random bytes as lowercase hex. Throws std::runtime_error when the random
// source fails (the request gets 500; no weak token is ever handed out).
std::string RandomHex(std::size_t bytes);

// A player's secret: 256 bits.
inline std::string NewToken() { return RandomHex(32); }
// A player's public id: 128 bits, unguessable so ids leak nothing about each other.
inline std::string NewPlayerId() { return RandomHex(16); }

std::string Sha256Hex(std::string_view data);
// The digest Redis names a loaded script by (not for secrets).
std::string Sha1Hex(std::string_view data);

}  // namespace bulwark::board
