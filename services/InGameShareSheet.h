#pragma once
// The desktop's share sheet is ours: each request (file, subject, text) is logged and shown on the
// SharePanel of the World it serves (which owns it). A scene without one logs that and shows nothing.
// The World's thread only.
#include "engine/services/ShareSheet.h"

namespace bulwark {

namespace engine {
class World;
}

class InGameShareSheet final : public engine::ShareSheet {
public:
    explicit InGameShareSheet(engine::World& world) : world_(world) {}
    void Share(const engine::ShareRequest& request) override;

private:
    engine::World& world_;
};

} // namespace bulwark
