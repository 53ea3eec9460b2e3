#pragma once
// The Brenvo ad network: full-screen and rewarded videos by placement name.
//
// Contract. The network loads its placements by itself; IsReady answers whether a
// placement can be shown now. Show with a result callback reports exactly once how the
// show ended (failed, skipped or finished) on the main thread from the frame's pump;
// showing a placement that is not ready reports failed. The network keeps the callback
// until it has reported.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

enum class BrenvoShowResult { Failed, Skipped, Finished };

class BrenvoAds {
public:
    using ResultCallback = std::function<void(BrenvoShowResult)>;
    virtual ~BrenvoAds() = default;
    virtual bool IsReady(std::string_view placement) const = 0;
    virtual void Show(std::string_view placement) = 0;
    virtual void Show(std::string_view placement, ResultCallback onResult) = 0;
};

// For tests: placements are ready when the test says; a show is recorded and its
// result is reported when the test calls Finish.
class RecordingBrenvoAds final : public BrenvoAds {
public:
    bool IsReady(std::string_view placement) const override { return ready.contains(std::string(placement)); }
    void Show(std::string_view placement) override { shown.emplace_back(placement); }
    void Show(std::string_view placement, ResultCallback onResult) override {
        shown.emplace_back(placement);
        pending = std::move(onResult);
    }
    // Reports the result of the show under way, if any.
    void Finish(BrenvoShowResult result) {
        if (auto cb = std::exchange(pending, nullptr)) cb(result);
    }

    std::set<std::string, std::less<>> ready;
    std::vector<std::string> shown;  // placements, oldest first
    ResultCallback pending;
};

} // namespace bulwark::engine
