// Fuzz target for the replay reader: replays come from players' disks and, through the
// shared board, from anyone. Every input is read twice, as given and with its checksum
// made right (so the fuzzer gets past it); whatever the reader accepts must write back
// to bytes that read to the same replay. Built by scripts/fuzz.sh.
#include "common/ReplayFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace bulwark;

namespace {
void Check(std::span<const std::uint8_t> bytes) {
    const ReplayReading first = ReadReplay(bytes);
    if (!first.ok) {
        if (first.error.empty()) __builtin_trap();
        return;
    }
    const std::vector<std::uint8_t> again = WriteReplay(first.replay);
    const ReplayReading second = ReadReplay(again);
    if (!second.ok || WriteReplay(second.replay) != again) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> raw(data, size);
    Check(raw);
    std::vector<std::uint8_t> sealed(data, data + size);
    const std::uint32_t sum = ReplayChecksum(sealed);
    for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    Check(sealed);
    return 0;
}
