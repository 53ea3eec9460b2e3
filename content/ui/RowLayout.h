#pragma once
// Lays the children of its rectangle out left to right, `spacing` apart from centre to
// centre, the row centred in the rectangle. Inactive children take no room, so a button
// that is not shown (yet) leaves no hole. Runs in LateUpdate; allocates nothing.
#include "engine/Component.h"

namespace bulwark::content {

class RowLayout : public engine::Component {
public:
    float spacing = 190;

    void LateUpdate() override;
};

} // namespace bulwark::content
