#pragma once
// The desktop's share sheet is ours: each request (file, subject, text) is logged and shown on the running
// scene's SharePanel. A scene without one logs that and shows nothing. Main thread only.
#include "engine/services/ShareSheet.h"

namespace bulwark {

class InGameShareSheet final : public engine::ShareSheet {
public:
    void Share(const engine::ShareRequest& request) override;
};

} // namespace bulwark
