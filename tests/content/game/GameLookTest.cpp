// The field's effects: the shake on a destroyed block (and its switch), the hit flash,
// and where the aim guide stops.
#include "content/game/AimGuide.h"
#include "content/game/GameScene.h"
#include "content/Scenes.h"
#include "content/game/ScreenShake.h"
#include "content/game/TileFace.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/ui/UISystem.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "tests/TestWorld.h"
#include "tests/engine/render/DrawRecorder.h"

#include <gtest/gtest.h>

using namespace bulwark;
using bulwark::test::DrawRecorder;
using bulwark::test::TestWorld;
using content::ScreenShake;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// A camera with the shake, looking at one disc at the origin; the recorder sees where
// the disc is drawn.
struct ShakeRig {
    // Declared before the world, so it is destroyed after it: the renderer inside the world holds
    // a pointer to this recorder.
    DrawRecorder backend;
    TestWorld t;
    ScreenShake* shake = nullptr;
    GameObject* camera = nullptr;

    // shakeOn: the switch as stored by an earlier run.
    explicit ShakeRig(bool shakeOn) {
        // Nothing is stored for the on case, so that case also shows that the shake is on by
        // default.
        if (!shakeOn) ScreenShake::StoreEnabled(t.world, false);
        t.world.AddSystem<engine::Renderer>(&backend);
        camera = &t.world.CreateObject("Main Camera");
        camera->SetTag(engine::Camera::kMainCameraTag);
        camera->transform().SetPosition({0, 0, -10});
        camera->AddComponent<engine::Camera>();
        shake = &camera->AddComponent<ScreenShake>();
        auto& disc = t.world.CreateObject("Disc").AddComponent<engine::ShapeRenderer>();
        disc.shape = engine::ShapeRenderer::Shape::Circle;
        disc.size = {0.5f, 0.5f};
        // One frame, so there is a drawn disc to measure before any kick.
        t.Frames(1);
    }
    // Takes the first circle recorded, which is unambiguous because the rig draws a single disc.
    // With none it records a failure and returns zero, and the test runs on.
    Vec2 DiscDrawnAt() const {
        for (const auto& c : backend.calls)
            if (c.op == "circle") return {c.rect.x, c.rect.y};
        ADD_FAILURE() << "no disc drawn";
        return {};
    }
};

} // namespace

TEST(ScreenShakeTest, KickShakesTheDrawnPictureOnlyWhenSwitchedOnAndSettles) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ShakeRig rig(on);
        const Vec2 rest = rig.DiscDrawnAt();
        const Vec3 cameraRest = rig.camera->transform().position();

        // Both passes get the same kick, so the switch alone decides whether the picture moves.
        rig.shake->Kick(1.0f);
        bool moved = false;
        for (int i = 0; i < 10; ++i) {
            rig.t.Frames(1);
            const Vec2 p = rig.DiscDrawnAt();
            // Either axis in any of the ten frames is enough, since a shake can pass close to the
            // rest point in a single frame.
            moved = moved || std::abs(p.x - rest.x) > 0.5f || std::abs(p.y - rest.y) > 0.5f;
            // Compared exactly: an offset left in the transform would add up over the frames and
            // also shift whatever converts points through the camera.
            EXPECT_EQ(rig.camera->transform().position(), cameraRest) << "outside drawing the camera is at rest";
        }
        EXPECT_EQ(moved, on);
        // The shake has to die out completely, to exactly zero and the exact rest position, not
        // merely become small.
        rig.t.RunFor(1.0f);
        EXPECT_EQ(rig.shake->trauma(), 0.0f);
        EXPECT_EQ(rig.DiscDrawnAt(), rest);
    }
}

TEST(GameLookTest, ABlockHitFlashesAndADestroyedBlockShakesTheCamera) {
    TestWorld t;
    t.world.AddSystem<engine::UISystem>();
    content::RegisterScenes(t.world);
    ASSERT_TRUE(t.world.LoadSceneNow(content::kGameScene));
    t.Frames(1);
    // The game scene starts with time frozen, so without this neither the wave nor the flash would
    // advance.
    t.world.time().SetTimeScale(1);
    t.RunFor(2.0f);  // the first wave is in place
    FieldManager* field = t.world.Instance<FieldManager>();
    ScreenShake* shake = t.world.Instance<ScreenShake>();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(shake, nullptr);

    EnemyBlock* block = field->allBricks.front()->GetComponent<EnemyBlock>();
    ASSERT_NE(block, nullptr);
    // Two health, so the first hit only hurts the block and the second destroys it.
    block->SetHealth(2);
    auto* face = block->gameObject().FindChild("Visual")->FindChild("Face")->GetComponent<content::TileFace>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->flash, 0.0f);
    const Vec3 at = block->transform().position();
    // The field is hit by position, not by block, so the point is kept and used again for the
    // second hit.
    field->HitBrick({at.x, at.y});
    t.Frames(1);
    // Still bright one frame after the hit, and fully gone 0.3 s later.
    EXPECT_GT(face->flash, 0.3f);
    EXPECT_EQ(shake->trauma(), 0.0f) << "a hit alone does not shake";
    t.RunFor(0.3f);
    EXPECT_EQ(face->flash, 0.0f);

    field->HitBrick({at.x, at.y});
    // Read straight after the hit, before a frame lets the trauma decay.
    EXPECT_GT(shake->trauma(), 0.0f) << "the block is destroyed";
}

TEST(AimGuideTest, EndsWhereTheLineLeavesTheField) {
    struct Case {
        Vec2 from, direction, want;
    };
    // Half the width and height of the field: 15 by 21 cells around the origin.
    const Vec2 half{7.5f, 10.5f};
    // The nearer wall along the line decides. For (0.6, 0.8) from the centre the side is 7.5 / 0.6
    // = 12.5 away and the top 10.5 / 0.8 = 13.125, so the line ends at the side with y = 12.5 *
    // 0.8 = 10. For (0.28, 0.96) the top is nearer at 10.9375, giving x = 3.0625. A start outside
    // the field comes back unchanged, a line of no length.
    const Case cases[] = {
        {{0, 0.5f}, {0, 1}, {0, 10.5f}},
        {{0, 0}, {-1, 0}, {-7.5f, 0}},
        {{0, 0}, {0.6f, 0.8f}, {7.5f, 10.0f}},        // the side wall comes first
        {{1, 1}, {-0.6f, -0.8f}, {-7.5f, 1 - 0.8f * (8.5f / 0.6f)}},
        {{0, 0}, {0.28f, 0.96f}, {3.0625f, 10.5f}},  // the top first
        {{9, 0}, {1, 0}, {9, 0}},                     // starts outside: nothing to draw
    };
    for (const Case& c : cases) {
        const Vec2 end = content::AimGuide::EndInField(c.from, c.direction, half);
        EXPECT_NEAR(end.x, c.want.x, 1e-4f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(end.y, c.want.y, 1e-4f) << c.from.x << "," << c.from.y;
    }
}
