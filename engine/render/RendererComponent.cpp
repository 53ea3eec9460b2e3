#include "engine/render/RendererComponent.h"

#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/SortingLayers.h"

#include <atomic>

namespace bulwark::engine {

namespace {
// Orders renderers enabled one after another within a World; shared by Worlds on other
// threads, hence atomic.
std::atomic<std::uint64_t> g_serial{0};
}

void RendererComponent::SetSortingLayerName(std::string_view name) { sortingLayer = SortingLayers::ValueOf(name); }

std::string_view RendererComponent::sortingLayerName() const { return SortingLayers::NameOf(sortingLayer); }

void RendererComponent::OnEnable() {
    serial_ = ++g_serial;
    if (auto* r = world().GetSystem<Renderer>()) r->Register(*this);
}

void RendererComponent::OnDisable() {
    if (auto* r = world().GetSystem<Renderer>()) r->Unregister(*this);
}

} // namespace bulwark::engine
