/*
 * Keeps one list of layer names for the whole process and converts between a name and its offset
 * from "Default". Renderers store only the offset, so after Set() a stored value may mean another
 * layer. Call Set() before resolving names.
 */
#include "engine/render/SortingLayers.h"

#include "engine/Log.h"

#include <algorithm>

namespace bulwark::engine {

namespace {

std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
}

} // namespace

void SortingLayers::Set(std::vector<std::string> namesInDrawOrder) {
    if (std::find(namesInDrawOrder.begin(), namesInDrawOrder.end(), "Default") == namesInDrawOrder.end())
        namesInDrawOrder.insert(namesInDrawOrder.begin(), "Default");
    // Ends the life of the old strings, so views returned earlier by NameOf() must not be used
    // afterwards.
    Names() = std::move(namesInDrawOrder);
}

namespace {
int DefaultIndex() {
    const auto& names = Names();
    return static_cast<int>(std::find(names.begin(), names.end(), "Default") - names.begin());
}
} // namespace

int SortingLayers::ValueOf(std::string_view name) {
    const auto& names = Names();
    const auto it = std::find(names.begin(), names.end(), name);
    // With the list Back, Default, Front, Back gives 0 - 1 = -1 and Front gives 2 - 1 = 1.
    if (it != names.end()) return static_cast<int>(it - names.begin()) - DefaultIndex();
    Log::Error("Render: unknown sorting layer \"" + std::string(name) + "\"; using Default");
    return 0;
}

std::string_view SortingLayers::NameOf(int value) {
    const auto& names = Names();
    const int index = value + DefaultIndex();
    return index >= 0 && index < static_cast<int>(names.size()) ? std::string_view(names[index]) : std::string_view();
}

} // namespace bulwark::engine
