#include "scenes/MenuCustomizeObject.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace bulwark {

namespace {

template <class Widget>
bool Paint(const std::vector<engine::Ref<Widget>>& widgets, engine::Color color) {
    for (const auto& ref : widgets) {
        Widget* w = ref.Get();
        if (!w) return false;
        w->color = color;
    }
    return true;
}

} // namespace

bool MenuCustomizeObject::UpdateColors(engine::Color primColor, engine::Color secColor, engine::Color tertColor) {
    const bool ok = Paint(primaryObjects, primColor) && Paint(secondaryObjects, secColor) &&
                    Paint(tertiaryObjects, tertColor) && Paint(secondaryTexts, secColor);
    // Once per breakage, not every frame as the customizer calls: a broken element would
    // otherwise write sixty identical lines a second and bury everything else in the log.
    // It logs again if it is mended and breaks anew.
    if (!ok && !broken_)
        engine::Log::Error("GameObject '" + gameObject().name() + "': customize error");
    broken_ = !ok;
    return ok;
}

} // namespace bulwark
