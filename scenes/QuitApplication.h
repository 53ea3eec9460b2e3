#pragma once
// Button target: ends the application with status 0. The application closes the
// window and the stores once the frame is over.
#include "engine/Component.h"

namespace bulwark {

class QuitApplication : public engine::Component {
public:
    void QuitApp();
};

} // namespace bulwark
