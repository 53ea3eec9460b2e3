#pragma once
// Named sorting layers, drawn in the order they are listed. A renderer keeps its layer
// as a value: "Default" is always 0, layers listed before it are negative, after it
// positive, so comparing and copying layers is plain integer work and a renderer left
// alone is on Default.
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class SortingLayers {
public:
    // Replaces the list; "Default" is added at the front when missing.
    static void Set(std::vector<std::string> namesInDrawOrder);
    // The layer's value; an unknown name logs an error and gives Default's value.
    static int ValueOf(std::string_view name);
    // The name of a value; unknown values give "".
    static std::string_view NameOf(int value);
};

} // namespace bulwark::engine
