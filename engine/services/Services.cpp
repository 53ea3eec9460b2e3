#include "engine/services/Services.h"

#include "engine/services/Clock.h"
#include "engine/services/UrlOpener.h"

namespace bulwark::engine {

Services::Services()
    : clock(std::make_shared<SystemClock>()), urlOpener(std::make_shared<RecordingUrlOpener>()) {}
Services::~Services() = default;

} // namespace bulwark::engine
