#pragma once
// Slides a UI panel between its resting place (anchored position (0, 0)) and a place one
// panel width or height off to a side, eased (3t^2 - 2t^3), in 1/speed scaled seconds.
//
// The component owns the panel's anchored position: every frame it writes the point
// that positionT gives between startPosition and targetPosition, measured with the
// rectangle's size in that frame, also while doAnimate is false and after a movement
// has ended. MoveIn/MoveOut only set up a new movement (the next frame draws its start
// place, a jump if the panel was elsewhere), open or close an AnimationManager on the
// same object, and invoke their event lists. The integer forms take any value; one
// outside 0..4 means Center. Without a RectTransform the component does nothing and
// says so once.
#include "engine/Component.h"
#include "engine/Signal.h"
#include "engine/Math.h"
#include "engine/Object.h"

#include <cstdint>

namespace bulwark::engine {
class RectTransform;
}

namespace bulwark {

class MenuPanelFlyIn : public engine::Component {
public:
    enum class Position : std::int32_t { Center = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

    // Settings.
    bool doAnimate = true;
    float speed = 1.5f;     // positionT per scaled second
    // Slides in real time: for a panel over a game whose time stands still.
    bool useUnscaledTime = false;
    float positionT = 0;    // 0 at startPosition, 1 or more at targetPosition
    Position startPosition = Position::Center;
    Position targetPosition = Position::Down;
    engine::Signal<MenuPanelFlyIn> methodsOnMoveIn;
    engine::Signal<MenuPanelFlyIn> methodsOnMoveOut;

    void MoveIn(Position fromPosition);
    void MoveIn(int fromPosition) { MoveIn(static_cast<Position>(fromPosition)); }
    void MoveOut(Position toPosition);
    void MoveOut(int toPosition) { MoveOut(static_cast<Position>(toPosition)); }

    // The offset a position stands for, for a panel of `size` (x right, y up).
    static engine::Vec2 Offset(Position position, engine::Vec2 size);
    // 3t^2 - 2t^3 of t clamped to [0, 1].
    static float Ease(float t);

    void OnEnable() override;
    void Update() override;

private:
    engine::Ref<engine::RectTransform> rectTransform;
    bool taken_ = false;
};

} // namespace bulwark
