#pragma once
// A TestWorld with a settable clock (local time at +01:00), recording ad networks and
// the world's own empty preference store, for the ad tests.
#include "ads/AdsManager.h"
#include "ads/SerialDate.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/services/Clock.h"
#include "tests/TestWorld.h"

#include <memory>
#include <string>

namespace bulwark::test {

struct AdsWorld {
    static constexpr int kOffsetHours = 1;

    TestWorld t;
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::shared_ptr<engine::RecordingPelmorAds> pelmor = std::make_shared<engine::RecordingPelmorAds>();
    std::shared_ptr<engine::RecordingBrenvoAds> brenvo = std::make_shared<engine::RecordingBrenvoAds>();

    explicit AdsWorld(bool withNetworks = true) {
        clock->SetOffset(std::chrono::hours(kOffsetHours));
        SetLocal(2026, 12, 24, 12);
        t.world.services().clock = clock;
        if (withNetworks) {
            t.world.services().pelmorAds = pelmor;
            t.world.services().brenvoAds = brenvo;
        }
    }

    // The clock's local time; the offset stays.
    void SetLocal(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { SetLocalTicks(SerialDate::FromCivil(y, mo, d, h, mi, s)); }
    void SetLocalTicks(std::int64_t local) {
        const std::int64_t utc = local - kOffsetHours * 3600 * SerialDate::kTicksPerSecond;
        clock->Set(SerialDate::ToTimePoint(utc));
    }
    void Advance(std::chrono::milliseconds d) { clock->Advance(d); }
    engine::PreferenceStore& prefs() { return t.world.prefs(); }

    // A first start stored at this local date (noon).
    void StoreFirstStart(int y, int mo, int d) {
        prefs().SetString(
            AdsManager::kStartingDayKey,
            SerialDate::ToText(SerialDate::FromCivil(y, mo, d, 12), std::chrono::hours(kOffsetHours)));
    }
    // The stored next-ad date as local "YYYY-MM-DD hh:mm:ss", or "" when none is readable.
    std::string StoredNextAdDate() {
        if (!prefs().HasKey(AdsManager::kNextAdDateKey)) return "";
        auto utc = SerialDate::UtcTicksFromText(prefs().GetString(AdsManager::kNextAdDateKey));
        return utc ? SerialDate::GeneralText(SerialDate::ToLocal(*utc, *clock)) : "";
    }

    AdsManager& AddManager() {
        auto& o = t.world.CreateObject("AdsManager");
        return o.AddComponent<AdsManager>();
    }
};

} // namespace bulwark::test
