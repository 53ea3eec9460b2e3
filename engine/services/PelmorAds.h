#pragma once
// The Pelmor ad network: a banner, full-screen interstitials and one shared rewarded
// video, each addressed by an ad-unit id.
//
// Contract. Loads are asynchronous and may fail: an ad whose load is under way, failed
// or was shown reads as not loaded. Failures are not reported; the ad simply stays not
// loaded. Every notice (the reward) arrives on the main thread from the frame's pump.
// The network owns nothing of the caller's: the caller holds the ads it created (the
// shared rewarded video belongs to the network) and a banner view is released by
// Destroy(), after which it is neither drawn nor loaded.
#include "engine/Signal.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

// Built anew for every load.
struct PelmorAdRequest {
    bool tagForChildDirectedTreatment = false;
    std::vector<std::string> testDevices;  // 32 upper-case hexadecimal digits each
    std::vector<std::string> keywords;     // in the order they were added
};

// Where a banner sits on the screen.
enum class PelmorAdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

struct PelmorReward {
    std::string type;
    double amount = 0;
};

class PelmorInterstitial {
public:
    virtual ~PelmorInterstitial() = default;
    virtual bool IsLoaded() const = 0;
    virtual void LoadAd(const PelmorAdRequest& request) = 0;
    virtual void Show() = 0;  // nothing unless loaded
};

// A banner of the standard banner size.
class PelmorBannerView {
public:
    virtual ~PelmorBannerView() = default;
    virtual void LoadAd(const PelmorAdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

class PelmorRewardedVideo {
public:
    virtual ~PelmorRewardedVideo() = default;
    virtual bool IsLoaded() const = 0;
    virtual void LoadAd(const PelmorAdRequest& request, std::string_view adUnitId) = 0;
    virtual void Show() = 0;  // nothing unless loaded
    // Told once per video watched to its end; sender is this video.
    Signal<PelmorRewardedVideo, PelmorRewardedVideo*, const PelmorReward&> onRewarded;

protected:
    void AnnounceReward(const PelmorReward& reward) { onRewarded.Emit(this, reward); }
};

class PelmorAds {
public:
    virtual ~PelmorAds() = default;
    virtual std::shared_ptr<PelmorInterstitial> CreateInterstitial(std::string_view adUnitId) = 0;
    virtual std::shared_ptr<PelmorBannerView> CreateBannerView(std::string_view adUnitId, PelmorAdPosition position) = 0;
    virtual PelmorRewardedVideo& RewardedVideo() = 0;
};

// For tests: records every ad made and every request; loads finish when told (or at
// once with finishLoadsAtOnce), nothing is drawn.
class RecordingPelmorAds final : public PelmorAds {
public:
    // What both kinds of full-screen ad record.
    struct Recorded {
        RecordingPelmorAds* owner = nullptr;
        PelmorAdRequest lastRequest;
        bool loading = false, loaded = false;
        int loads = 0, shows = 0;
        void Load(const PelmorAdRequest& r);
        void Shown();
    };
    struct Interstitial final : PelmorInterstitial, Recorded {
        bool IsLoaded() const override { return loaded; }
        void LoadAd(const PelmorAdRequest& r) override { Load(r); }
        void Show() override { Shown(); }
        std::string adUnitId;
    };
    struct Banner final : PelmorBannerView {
        void LoadAd(const PelmorAdRequest& r) override { lastRequest = r; ++loads; }
        void Show() override { visible = !destroyed; }
        void Hide() override { visible = false; }
        void Destroy() override { visible = false; destroyed = true; }
        std::string adUnitId;
        PelmorAdPosition position = PelmorAdPosition::Top;
        PelmorAdRequest lastRequest;
        int loads = 0;
        bool visible = false, destroyed = false;
    };
    struct Rewarded final : PelmorRewardedVideo, Recorded {
        bool IsLoaded() const override { return loaded; }
        void LoadAd(const PelmorAdRequest& r, std::string_view adUnitId) override {
            lastAdUnitId = adUnitId;
            Load(r);
        }
        void Show() override { Shown(); }
        // The player watched to the end.
        void Reward(double amount = 1) { AnnounceReward(PelmorReward{"balls", amount}); }
        std::string lastAdUnitId;
    };

    RecordingPelmorAds() { rewarded.owner = this; }
    std::shared_ptr<PelmorInterstitial> CreateInterstitial(std::string_view adUnitId) override;
    std::shared_ptr<PelmorBannerView> CreateBannerView(std::string_view adUnitId, PelmorAdPosition position) override;
    PelmorRewardedVideo& RewardedVideo() override { return rewarded; }
    // Ends every load under way, as a success or a failure.
    void FinishLoads(bool success = true);

    bool finishLoadsAtOnce = true;
    bool loadsSucceed = true;
    std::vector<std::shared_ptr<Interstitial>> interstitials;  // oldest first
    std::vector<std::shared_ptr<Banner>> banners;              // oldest first
    Rewarded rewarded;
};

} // namespace bulwark::engine
