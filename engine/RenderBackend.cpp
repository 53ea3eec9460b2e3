#include "engine/RenderBackend.h"

namespace bulwark::engine {

// Out of line so the vtable lives in one object file.
RenderBackend::~RenderBackend() = default;

} // namespace bulwark::engine
