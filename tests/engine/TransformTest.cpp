// World values of nested transforms: positions, rotations and scales compose from the
// root down, and writes in world space land where they were asked to.
#include "engine/GameObject.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bulwark::engine;

namespace {

// The definition, spelled out level by level.
Vec3 Reference(const Transform& t, Vec3 local) {
    Quat r = t.localRotation();
    Vec3 s = t.localScale();
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        r = p->localRotation() * r;
        s = p->localScale() * s;
    }
    const Vec3 origin = t.parent() ? Reference(*t.parent(), t.localPosition()) : t.localPosition();
    return origin + r * (s * local);
}

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

} // namespace

TEST(TransformTest, NestedWorldValuesComposeFromTheRoot) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& mid = world.CreateObject("mid", &root);
    GameObject& leaf = world.CreateObject("leaf", &mid);
    root.transform().SetLocalPosition({3, -2, 1});
    root.transform().SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(Vec3(0, 0, 1))));
    root.transform().SetLocalScale({2, 2, 2});
    mid.transform().SetLocalPosition({1, 0.5f, 0});
    mid.transform().SetLocalRotation(glm::angleAxis(-1.2f, glm::normalize(Vec3(1, 1, 0))));
    mid.transform().SetLocalScale({1, 3, 0.5f});
    leaf.transform().SetLocalPosition({-0.25f, 2, 4});
    leaf.transform().SetLocalRotation(glm::angleAxis(0.3f, Vec3(0, 1, 0)));

    for (const GameObject* o : {&root, &mid, &leaf}) {
        const Transform& t = o->transform();
        ExpectNear(t.position(), Reference(t, {0, 0, 0}), o->name().c_str());
        ExpectNear(t.TransformPoint({1, -2, 0.5f}), Reference(t, {1, -2, 0.5f}), o->name().c_str());
    }
    const Quat expected = root.transform().localRotation() * mid.transform().localRotation() *
                          leaf.transform().localRotation();
    EXPECT_NEAR(std::abs(glm::dot(leaf.transform().rotation(), expected)), 1.0f, 1e-5f);
    ExpectNear(leaf.transform().lossyScale(), {2, 6, 1}, "scale");

    // A world write under a uniformly scaled, turned parent reads back as written.
    GameObject& child = world.CreateObject("child", &root);
    child.transform().SetPosition({-4, 7, 2});
    ExpectNear(child.transform().position(), {-4, 7, 2}, "set position");
}

// World values are kept between reads: every change that moves a leaf must be seen at
// its next read, whether it is the leaf's own, an ancestor's, or the hierarchy's.
TEST(TransformTest, KeptWorldValuesFollowEveryChangeAbove) {
    struct Case {
        const char* what;
        void (*change)(GameObject& root, GameObject& mid, GameObject& other);
    } cases[] = {
        {"root moved", [](GameObject& r, GameObject&, GameObject&) { r.transform().SetLocalPosition({5, 1, 0}); }},
        {"root turned",
         [](GameObject& r, GameObject&, GameObject&) {
             r.transform().SetLocalRotation(glm::angleAxis(1.1f, Vec3(0, 0, 1)));
         }},
        {"mid scaled", [](GameObject&, GameObject& m, GameObject&) { m.transform().SetLocalScale({2, 3, 1}); }},
        {"mid moved to another parent",
         [](GameObject&, GameObject& m, GameObject& o) { m.SetParent(&o, false); }},
        {"mid detached", [](GameObject&, GameObject& m, GameObject&) { m.SetParent(nullptr, false); }},
    };
    for (const Case& c : cases) {
        World world;
        GameObject& root = world.CreateObject("root");
        GameObject& mid = world.CreateObject("mid", &root);
        GameObject& leaf = world.CreateObject("leaf", &mid);
        GameObject& other = world.CreateObject("other");
        root.transform().SetLocalPosition({1, 2, 0});
        mid.transform().SetLocalPosition({0, 1, 0});
        leaf.transform().SetLocalPosition({0.5f, 0, 0});
        other.transform().SetLocalPosition({-3, 0, 0});
        other.transform().SetLocalRotation(glm::angleAxis(0.4f, Vec3(0, 0, 1)));
        (void)leaf.transform().position();  // kept from here
        c.change(root, mid, other);
        const Transform& t = leaf.transform();
        ExpectNear(t.position(), Reference(t, {0, 0, 0}), c.what);
        ExpectNear(t.TransformPoint({1, 1, 0}), Reference(t, {1, 1, 0}), c.what);
    }
}
