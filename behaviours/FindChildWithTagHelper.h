#pragma once
// Searches below a scene object by tag, in child order; `parent` itself is never
// tested. FindChildWithTag: depth first, the first match. FindChildrenWithTag: every
// match, but nothing below a match.
#include <string_view>
#include <vector>

namespace bulwark {

namespace engine {
class GameObject;
}

class FindChildWithTagHelper {
public:
    static engine::GameObject* FindChildWithTag(const engine::GameObject& parent, std::string_view tag);
    static std::vector<engine::GameObject*> FindChildrenWithTag(const engine::GameObject& parent, std::string_view tag);

private:
    static void CollectChildrenWithTag(const engine::GameObject& parent, std::string_view tag,
                                       std::vector<engine::GameObject*>& out);
};

} // namespace bulwark
