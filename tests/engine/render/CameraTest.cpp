// Camera framing, letterboxing, screen<->world mapping and picking rays.
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

namespace bulwark::engine {
namespace {

using test::TestWorld;

// Leaves the rotation at its default, so the camera looks along +z from the given position. The
// world owns the object, and the returned reference is good only while that world and object live.
Camera& MakeCamera(World& world, Vec3 position, const char* tag = Camera::kMainCameraTag) {
    GameObject& o = world.CreateObject("Main Camera");
    o.SetTag(tag);
    o.transform().SetPosition(position);
    return o.AddComponent<Camera>();
}

void ExpectNear(Vec2 actual, Vec2 expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

TEST(CameraMapping, FramesTheFieldWithoutStretchingOnAnyScreen) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {0, 0, -10});
    cam.viewSize = {15, 21};
    // The margin is added on both sides of each axis: 15 + 2 * 0.5 = 16 and 21 + 2 * 0.5 = 22.
    cam.margin = 0.5f; // 16 x 22 world units must show
    struct Case {
        IVec2 screen;
        float ppu;
        RectF viewport;
    } cases[] = {
        {{540, 960}, 33.75f, {0, 108.75f, 540, 742.5f}},          // tall: bars above and below
        {{1920, 1080}, 1080 / 22.0f, {567.2727f, 0, 785.4545f, 1080}}, // wide: bars left and right
        {{160, 220}, 10.0f, {0, 0, 160, 220}},                  // exactly the field's shape
    };
    // The scale is the smaller of width / 16 and height / 22, so the whole field fits. For 540 x
    // 960 that is min(33.75, 43.6) = 33.75; the field is then 22 * 33.75 = 742.5 px high, and the
    // spare 217.5 px are split into two bars of 108.75. On 1920 x 1080 the height decides instead.
    for (const Case& c : cases) {
        // One camera serves all the cases, so a mapping kept from the previous screen size would
        // fail here.
        cam.SetScreenSize(c.screen);
        const ScreenMapping m = cam.Mapping();
        EXPECT_NEAR(m.pixelsPerUnit, c.ppu, 1e-3f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(m.viewport.x, c.viewport.x, 1e-2f);
        EXPECT_NEAR(m.viewport.y, c.viewport.y, 1e-2f);
        EXPECT_NEAR(m.viewport.w, c.viewport.w, 1e-2f);
        EXPECT_NEAR(m.viewport.h, c.viewport.h, 1e-2f);
        // The framed corners land on the viewport's corners, whatever the screen.
        ExpectNear(cam.WorldToScreen({-8, 11, 0}), {c.viewport.x, c.viewport.y}, 1e-2f);
        ExpectNear(cam.WorldToScreen({8, -11, 0}), {c.viewport.x + c.viewport.w, c.viewport.y + c.viewport.h}, 1e-2f);
    }
}

TEST(CameraMapping, WorldYUpScreenYDownCentredOnTheCamera) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {2, -3, -10});
    cam.SetScreenSize({540, 960});
    // The point lies at z = 5 and still lands on the screen centre: depth must not shift the
    // result.
    ExpectNear(cam.WorldToScreen({2, -3, 5}), {270, 480});
    ExpectNear(cam.WorldToScreen({3, -2, 0}), {270 + 33.75f, 480 - 33.75f});
    // The round trip must hold outside the viewport too: y = 901 lies in the lower bar, which
    // starts at 851.25.
    for (Vec2 p : {Vec2{0, 0}, Vec2{13.5f, 901}, Vec2{539, 1}})
        ExpectNear(cam.WorldToScreen(Vec3(cam.ScreenToWorld(p), 0)), p, 1e-2f);
}

TEST(CameraMapping, WithoutLetterboxTheViewportIsTheScreen) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {0, 0, -10});
    cam.letterbox = false;
    cam.SetScreenSize({540, 960});
    const RectF v = cam.Viewport();
    EXPECT_EQ(v.w, 540);
    EXPECT_EQ(v.h, 960);
    EXPECT_NEAR(cam.PixelsPerUnit(), 33.75f, 1e-4f); // same scale: only more world shows
}

TEST(CameraMapping, FrameRectCentresTheCameraAndKeepsItsDepth) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {0, 0, -10});
    // The centre is (-2 + 4 / 2, 0 + 8 / 2) = (0, 4). The margin of 1 stays out of viewSize and
    // only enters the scale, as 600 / 6 = 1000 / 10 = 100 below.
    cam.FrameRect({-2, 0, 4, 8}, 1);
    EXPECT_EQ(cam.transform().position(), Vec3(0, 4, -10));
    EXPECT_EQ(cam.viewSize, Vec2(4, 8));
    cam.SetScreenSize({600, 1000});
    EXPECT_NEAR(cam.PixelsPerUnit(), 100.0f, 1e-4f); // 6 x 10 units framed
}

TEST(CameraMapping, NonsenseSettingsStillGiveAUsableMapping) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {0, 0, -10});
    // A zero width, a negative height and an empty screen would otherwise lead to a division by
    // zero or a negative scale, and so to infinite or mirrored world positions.
    cam.viewSize = {0, -3};
    cam.margin = -1;
    cam.SetScreenSize({0, 0});
    const ScreenMapping m = cam.Mapping();
    EXPECT_GT(m.pixelsPerUnit, 0);
    EXPECT_TRUE(std::isfinite(m.ToWorld({5, 5}).x));
}

TEST(CameraRay, PointerRayMeetsTheFieldPlaneUnderThePointer) {
    TestWorld t;
    Camera& cam = MakeCamera(t.world, {0, 0, -10});
    cam.SetScreenSize({540, 960});
    // The offsets are 67.5 / 33.75 = 2 units right and 135 / 33.75 = 4 units up, since screen y
    // grows downwards.
    const Ray ray = cam.ScreenPointToRay({270 + 67.5f, 480 - 135});
    EXPECT_EQ(ray.direction, Vec3(0, 0, 1));
    const Plane field(Vec3(0, 0, 1), Vec3(0, 0, 0));
    float enter = 0;
    ASSERT_TRUE(field.Raycast(ray, enter));
    // The distance counts from the ray's origin, which is 0.3 in front of the camera's z of -10.
    EXPECT_NEAR(enter, 9.7f, 1e-4f); // from the near plane at z = -9.7
    const Vec3 hit = ray.GetPoint(enter);
    EXPECT_NEAR(hit.x, 2, 1e-4f);
    EXPECT_NEAR(hit.y, 4, 1e-4f);
    EXPECT_NEAR(hit.z, 0, 1e-4f);
}

TEST(PlaneRaycast, ParallelAndBehindRaysMissAndReportTheirEnterDistance) {
    const Plane plane(Vec3(0, 0, 2), Vec3(0, 0, 1)); // z = 1, normal normalised
    EXPECT_EQ(plane.normal, Vec3(0, 0, 1));
    // The enter distance is measured along the normalised direction. The slanted ray climbs 2 in z
    // at 0.7071 per unit of length, so it travels 2 / 0.7071 = 2.8284.
    struct Case {
        Ray ray;
        bool hits;
        float enter;
    } cases[] = {
        {Ray({0, 0, -4}, {0, 0, 1}), true, 5},
        {Ray({0, 0, -4}, {0, 0, 7}), true, 5},       // direction normalised
        {Ray({0, 0, 4}, {0, 0, -1}), true, 3},       // from the back side
        {Ray({0, 0, 4}, {0, 0, 1}), false, -3},      // plane behind
        {Ray({0, 0, -4}, {1, 0, 0}), false, 0},      // parallel
        {Ray({0, 0, 1}, {0, 0, 1}), false, 0},       // starts on it
        {Ray({0, 0, -1}, {1, 0, 1}), true, 2.8284f}, // slanted
    };
    for (const Case& c : cases) {
        // The odd start value shows that a miss also writes its result: -3 for a plane behind, 0
        // for a parallel ray. A distance of exactly 0 counts as a miss.
        float enter = 99;
        EXPECT_EQ(plane.Raycast(c.ray, enter), c.hits) << c.ray.origin.z << " " << c.ray.direction.x;
        EXPECT_NEAR(enter, c.enter, 1e-3f);
    }
    // A zero vector has no direction to normalise; the ray falls back to +z rather than carrying
    // NaN.
    EXPECT_EQ(Ray({0, 0, 0}, {0, 0, 0}).direction, Vec3(0, 0, 1));
}

TEST(MainCamera, PrefersTheTaggedCameraAndFollowsEnabling) {
    TestWorld t;
    EXPECT_EQ(Camera::Main(t.world), nullptr);
    // Without a tagged camera, another usable one is taken instead of null.
    Camera& plain = MakeCamera(t.world, {0, 0, -10}, "Untagged");
    EXPECT_EQ(Camera::Main(t.world), &plain);
    Camera& main = MakeCamera(t.world, {0, 0, -10});
    EXPECT_EQ(Camera::Main(t.world), &main);
    main.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(t.world), &plain);
    // Reactivated first, so that the next check depends on the disabled component alone.
    main.gameObject().SetActive(true);
    main.SetEnabled(false);
    EXPECT_EQ(Camera::Main(t.world), &plain);
    TestWorld other;
    EXPECT_EQ(Camera::Main(other.world), nullptr) << "cameras of another world are not seen";
}

TEST(MainCamera, IsFoundFromAnAwakeEarlierInTheSameBuild) {
    // Records what the lookup gives at the moment of Awake, not later.
    struct Asker : Component {
        Camera* seen = nullptr;
        void Awake() override { seen = Camera::Main(world()); }
    };
    TestWorld t;
    Asker* asker = nullptr;
    Camera* cam = nullptr;
    {
        // The asker is added before the camera exists, so an Awake run on the spot would see null.
        // The scope has to hold Awake back until both objects are built.
        World::BuildScope scope(t.world);
        asker = &t.world.CreateObject("asker").AddComponent<Asker>();
        cam = &MakeCamera(t.world, {0, 0, -10});
    }
    EXPECT_EQ(asker->seen, cam);
}

} // namespace
} // namespace bulwark::engine
