/*
 * Turns bytes into lowercase hex: either fresh random bytes or an OpenSSL digest of the caller's
 * data. Both paths end in the same encoder, so a result is twice as long as its bytes, and a
 * failing OpenSSL call becomes a std::runtime_error instead of a partial string.
 */
#include "server/Token.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace bulwark::board {

namespace {

std::string Hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // High nibble first, so byte 0x3f becomes '3' then 'f'.
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

std::string DigestHex(std::string_view data, const EVP_MD* kind, const char* name) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, kind, nullptr) != 1)
        throw std::runtime_error(std::string(name) + " failed");
    return Hex(digest, length);
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("random source failed");
    return Hex(buffer.data(), bytes);
}

std::string Sha256Hex(std::string_view data) { return DigestHex(data, EVP_sha256(), "sha-256"); }

std::string Sha1Hex(std::string_view data) { return DigestHex(data, EVP_sha1(), "sha-1"); }

}  // namespace bulwark::board
