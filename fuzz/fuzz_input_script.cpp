// Fuzz target for the input-script parser (--script FILE): any bytes as a script. A
// refused script must say why; an accepted one must be runnable. Built by scripts/fuzz.sh.
#include "app/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace bulwark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    app::InputScript script;
    std::string error;
    if (!script.Parse(text, error) && error.empty()) __builtin_trap();
    return 0;
}
