#pragma once
// Whether the pointer is over a user-interface widget on the UI layer (5), or the UI has
// taken the pointer in this frame (a press or release on a widget, a held press that
// began on one). False when the world has no UI system.
namespace bulwark {

namespace engine {
class World;
}

class MouseOverUILayerObject {
public:
    static bool IsPointerOverUIObject(engine::World& world);
};

} // namespace bulwark
