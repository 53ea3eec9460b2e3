/*
 * Works out the drawn colour per channel; the group's alpha scales opacity only.
 */
#include "engine/ui/Graphic.h"

namespace bulwark::engine {

Color Graphic::DrawColor(float groupAlpha) const {
    return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b,
            color.a * stateTint_.a * groupAlpha};
}

} // namespace bulwark::engine
