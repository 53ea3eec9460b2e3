#pragma once
// The merged collision shape of the BoxCollider2D members (usedByComposite) on its object
// and everything under it: the outline of their union as chain loops, so balls bounce off
// it as off one solid with no seams between blocks. Contacts with it report the
// composite's object.
//
// GenerationType::Synchronous rebuilds by itself whenever a member is added, removed
// (disabled, deactivated, or destroyed once the destruction takes effect), resized or
// moved, at most once per physics step, before the step (a write that leaves a member
// where it was changes nothing). GenerationType::Manual generates once when the composite
// is enabled, then keeps the shape as it is until GenerateGeometry(); members still join
// and leave, and cost nothing while they slide. GenerateGeometry() rebuilds at once, in either mode;
// GenerateGeometryIfChanged() only when a member joined, left, moved or changed size since the
// last generation. Switching to Synchronous rebuilds before the next step when something changed meanwhile.
// Its own settings (material, trigger, layer) apply to the whole outline.
#include "engine/physics/Collider2D.h"
#include "engine/physics/RectUnionOutline.h"

#include <vector>

namespace bulwark::engine {

class BoxCollider2D;

class CompositeCollider2D : public Collider2D {
public:
    enum class GenerationType { Synchronous, Manual };
    GenerationType generationType = GenerationType::Synchronous;

    void SetGenerationType(GenerationType type);
    void GenerateGeometry();
    // Returns whether it rebuilt.
    bool GenerateGeometryIfChanged();

    int memberCount() const { return static_cast<int>(members_.size()); }
    int pathCount() const { return static_cast<int>(loops_.size()); }
    // The outline's loops in the body's frame, as last generated.
    const std::vector<std::vector<Vec2>>& paths() const { return loops_; }
    // How many times the outline has been generated.
    int generationCount() const { return generations_; }

protected:
    FixtureId AddShape(PhysicsWorld2D&, BodyId, const BodyFrame2D&, const FixtureDef2D&) const override { return {}; }
    void AttachShapes(PhysicsSystem2D& system, BodyId body, const BodyFrame2D& frame) override;
    void DetachShapes(PhysicsSystem2D& system) override;

private:
    friend class PhysicsSystem2D;
    friend class Collider2D;
    struct Member {
        BoxCollider2D* box;
        std::uint64_t stamp; // sum of transform versions from the member up to this object
        AxisBox shape;       // where it stood at the last generation
    };

    void AddMember(BoxCollider2D& box);
    void RemoveMember(BoxCollider2D& box);
    void MarkDirty() { dirty_ = true; }
    // Synchronous mode, before each step: notices moved members; returns members that are no
    // longer under this object through `left`.
    void CheckMembers(std::vector<BoxCollider2D*>& left);
    void Rebuild();

    std::vector<Member> members_;
    std::vector<AxisBox> boxes_;
    std::vector<std::vector<Vec2>> loops_;
    std::vector<std::vector<Vec2>> traced_; // the new outline, compared with loops_
    RectUnionOutline tracer_;
    BodyId chainBody_;
    bool chainsCurrent_ = false; // loops_ are on chainBody_
    bool dirty_ = false;
    int generations_ = 0;
};

} // namespace bulwark::engine
