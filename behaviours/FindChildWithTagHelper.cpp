/*
 * Searches the descendants of an object for a tag, depth first, without testing the object itself.
 * One search ends at the first match, the other gathers matches in a vector passed down the
 * recursion.
 */
#include "behaviours/FindChildWithTagHelper.h"

#include "engine/GameObject.h"

namespace bulwark {

engine::GameObject* FindChildWithTagHelper::FindChildWithTag(const engine::GameObject& parent, std::string_view tag) {
    for (engine::GameObject* child : parent.children()) {
        if (child->CompareTag(tag)) return child;
        // A match below the first child is returned before the second child is even tested.
        if (engine::GameObject* below = FindChildWithTag(*child, tag)) return below;
    }
    return nullptr;
}

std::vector<engine::GameObject*> FindChildWithTagHelper::FindChildrenWithTag(const engine::GameObject& parent,
                                                                             std::string_view tag) {
    std::vector<engine::GameObject*> found;
    CollectChildrenWithTag(parent, tag, found);
    return found;
}

void FindChildWithTagHelper::CollectChildrenWithTag(const engine::GameObject& parent, std::string_view tag,
                                                    std::vector<engine::GameObject*>& out) {
    for (engine::GameObject* child : parent.children()) {
        // The search does not go below a match, so a tagged object nested under another tagged one
        // is left out.
        if (child->CompareTag(tag)) out.push_back(child);
        else CollectChildrenWithTag(*child, tag, out);
    }
}

} // namespace bulwark
