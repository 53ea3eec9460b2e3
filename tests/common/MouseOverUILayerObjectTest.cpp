/*
 * Checks MouseOverUILayerObject::IsPointerOverUIObject against one image widget, moving the
 * pointer and changing the widget's layer, and against a world with no UI at all. A hit needs both
 * the position and engine::kUILayer.
 */
#include "common/MouseOverUILayerObject.h"
#include "engine/ui/UIImage.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

using namespace bulwark;

class MouseOverUILayerObjectTest : public bulwark::test::UIFixture {};

TEST_F(MouseOverUILayerObjectTest, OnlyAWidgetOnTheUILayerUnderThePointerCounts) {
    engine::RectTransform& w = Widget("button", nullptr, {0, 0}, {200, 200});
    w.gameObject().AddComponent<engine::UIImage>();
    struct Case {
        Vec2 pointer;
        int layer;
        bool want;
    };
    // The widget is 200 wide, so its edge lies 100 from the centre and a pointer 300 to the right
    // misses it.
    const Case cases[] = {
        {Centre(w), engine::kUILayer, true},
        {Centre(w) + Vec2(300, 0), engine::kUILayer, false},
        {Centre(w), 0, false},
    };
    for (const auto& c : cases) {
        w.gameObject().SetLayer(c.layer);
        t.world.input().SetPointerPosition(c.pointer);
        EXPECT_EQ(MouseOverUILayerObject::IsPointerOverUIObject(t.world), c.want) << c.pointer.x << ", layer " << c.layer;
    }
}

TEST(MouseOverUILayerObjectNoUITest, AWorldWithoutUIHasNothingUnderThePointer) {
    test::TestWorld t;
    EXPECT_FALSE(MouseOverUILayerObject::IsPointerOverUIObject(t.world));
}
