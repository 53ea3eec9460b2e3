#pragma once
// The device services that components may ask for, held by the World
// (World::services()). app/ installs the desktop implementations; a fresh World holds
// safe defaults (the system clock, an address opener and analytics that only record), and the
// others stay empty until a platform provides them: a component that finds one empty
// skips the step and logs it, as it would with a missing singleton.
//
// Each interface's header states its contract: which thread calls back (always the
// main thread, from the frame's pump), what a failure looks like, who owns what.
#include <memory>

namespace bulwark::engine {

class Analytics;
class Clock;
class DesktopShare;
class HttpClient;
class GameService;
class ShareSheet;
class UrlOpener;
class PelmorAds;
class BrenvoAds;

struct Services {
    Services();
    ~Services();

    std::shared_ptr<Clock> clock;          // never empty
    std::shared_ptr<UrlOpener> urlOpener;  // never empty
    std::shared_ptr<Analytics> analytics;  // never empty
    std::shared_ptr<PelmorAds> pelmorAds;  // empty: no ads (tests, headless autoplay)
    std::shared_ptr<BrenvoAds> brenvoAds;  // empty: no ads
    std::shared_ptr<HttpClient> http;      // empty until a platform installs one; pumped by the World
    std::shared_ptr<ShareSheet> shareSheet;      // never empty
    std::shared_ptr<DesktopShare> desktopShare;  // never empty
    std::shared_ptr<GameService> gameService;  // empty: no game service (steps skipped)
};

} // namespace bulwark::engine
