/*
 * Gives a new Services its working defaults, leaving the ads, HTTP and game service pointers
 * empty.
 */
#include "engine/services/Services.h"

#include "engine/services/Analytics.h"
#include "engine/services/BrenvoAds.h"
#include "engine/services/Clock.h"
#include "engine/services/DesktopShare.h"
#include "engine/services/PelmorAds.h"
#include "engine/services/GameService.h"
#include "engine/services/ShareSheet.h"
#include "engine/services/UrlOpener.h"

namespace bulwark::engine {

Services::Services()
    : clock(std::make_shared<SystemClock>()), urlOpener(std::make_shared<RecordingUrlOpener>()),
      analytics(std::make_shared<RecordingAnalytics>()),
      shareSheet(std::make_shared<RecordingShareSheet>()), desktopShare(std::make_shared<RecordingDesktopShare>()) {}
// Each shared_ptr stored its deleter when its object was made, so HttpClient need not be a
// complete type here.
Services::~Services() = default;

} // namespace bulwark::engine
