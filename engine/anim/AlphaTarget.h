#pragma once
// Something whose opacity can be set: UI graphics, canvas groups, world shapes. The
// animator's Alpha tracks fade through this, without knowing the concrete type.
// Implemented by components (cross-cast with dynamic_cast from Component*).
namespace bulwark::engine {

class IAlphaTarget {
public:
    virtual ~IAlphaTarget() = default;
    virtual void SetAlpha(float alpha) = 0;  // 0 transparent .. 1 opaque
    virtual float GetAlpha() const = 0;
    // When an object has several, the animator fades the one with the highest priority
    // (a group that fades a whole subtree outranks a single graphic).
    virtual int AlphaPriority() const { return 0; }
};

} // namespace bulwark::engine
