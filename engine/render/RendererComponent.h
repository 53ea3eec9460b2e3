#pragma once
// Base of everything the Renderer draws in the world (shapes, text labels, lines,
// particles). While enabled on an active object it is registered with the world's
// Renderer (if there is one) and drawn every frame through the main camera, in
// ascending (sortingLayer, orderInLayer); ties go to the one farther from the camera
// (greater z), then to the one enabled first.
//
// Subclasses implement Draw(); they must not override OnEnable/OnDisable.
#include "engine/Component.h"
#include "engine/render/ScreenMapping.h"

#include <cstdint>
#include <string_view>

namespace bulwark::engine {

class RenderBackend;

class RendererComponent : public Component {
public:
    int sortingLayer = 0;  // a SortingLayers value
    int orderInLayer = 0;

    void SetSortingLayerName(std::string_view name);
    std::string_view sortingLayerName() const;

    // Draws this frame's picture of the component. Called only while active and enabled.
    virtual void Draw(RenderBackend& backend, const ScreenMapping& mapping) = 0;

    void OnEnable() final;
    void OnDisable() final;

    std::uint64_t serial() const { return serial_; }

private:
    std::uint64_t serial_ = 0;
};

} // namespace bulwark::engine
