/*
 * Fetches promotion feeds and the pictures of their entries, and hands out shared records that
 * fill in over later frames. A feed goes from FeedFrom through the HTTP worker to TakeFeed, which
 * settles on the download or the shipped copy. An entry goes from PicturesOf to Begin, which
 * checks the pixel budget and sends the requests; BeginFrame then runs Step until the pictures are
 * in, a retry is due or the entry is given up, and Finish lets the record go. Entries share
 * pictures through addresses_, and held_ plus reserved_ must match what that map holds and awaits.
 */
#include "promotion/PromotionCache.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/XmlDocument.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "promotion/CrossPromotionFeed.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace bulwark {

using engine::Log;

namespace {

// The newline keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give the
// same key.
std::string AppKey(const CrossPromotionXMLItem& e) { return e.appIdentifierForPlayStore + '\n' + e.appStoreID; }

std::size_t PixelsOf(const PromotionTexture& image) {
    return image ? static_cast<std::size_t>(image->Width()) * static_cast<std::size_t>(image->Height()) : 0;
}

} // namespace

// --- the reading ---

std::shared_ptr<const PromotionFeedReading> PromotionFeedReading::Read(std::string_view text) {
    auto out = std::make_shared<PromotionFeedReading>();
    CrossPromotionFeedReader::Reading r = CrossPromotionFeedReader::Read(text);
    out->ok = r.ok;
    out->error = std::move(r.error);
    out->isFeed = r.hasFeedElement;
    std::unordered_set<std::string> seen;
    for (CrossPromotionXMLItem& e : r.entries) {
        if (e.appIdentifierForPlayStore.empty()) continue;
        // Tested before the duplicate check, so a copy without an icon does not block a later copy
        // of the same app that has one.
        if (e.gameIcon.empty()) {
            ++out->emptyAddresses;
            continue;
        }
        if (!seen.insert(AppKey(e)).second) continue;
        // Duplicates are already gone here, so pastTheCap counts distinct apps: 103 of them leave
        // 100 entries and a count of 3.
        if (out->entries.size() >= kMaxEntries) {
            ++out->pastTheCap;
            continue;
        }
        out->entries.push_back(std::move(e));
    }
    return out;
}

// --- the cache ---

PromotionCache& PromotionCache::In(engine::World& world) {
    if (auto* cache = world.GetSystem<PromotionCache>()) return *cache;
    return world.AddSystem<PromotionCache>(world);
}

engine::Vec2 PromotionCache::ShownBox(Kind kind) {
    switch (kind) {
    case Kind::Icon: return {164, 164};
    case Kind::Portrait: return {720, 1280};
    case Kind::Landscape: return {420, 236};
    }
    return {0, 0};
}

engine::IVec2 PromotionCache::FitFor(Kind kind) const {
    // The canvas scale of this screen: the reference canvas fitted into it.
    float scale = 1;
    if (const auto* ui = world_.GetSystem<engine::UISystem>()) {
        const engine::IVec2 screen = ui->ScreenSize();
        scale = std::min(static_cast<float>(screen.x) / engine::Canvas::kReferenceWidth,
                         static_cast<float>(screen.y) / engine::Canvas::kReferenceHeight);
    }
    // A screen size of zero would otherwise give a scale of 0. At scale 0.5 the portrait box of
    // 720 by 1280 becomes 360 by 640, or 230,400 pixels.
    scale = std::clamp(scale, 0.1f, 4.0f);
    const engine::Vec2 box = ShownBox(kind) * scale;
    return {std::max(1, static_cast<int>(std::lround(box.x))), std::max(1, static_cast<int>(std::lround(box.y)))};
}

std::shared_ptr<const PromotionCache::Feed> PromotionCache::FeedFrom(const std::string& url,
                                                                     const std::string& shippedFile) {
    for (const FeedSlot& s : feeds_)
        if (s.url == url && s.shippedFile == shippedFile) return s.feed;
    FeedSlot& slot = feeds_.emplace_back();
    slot.url = url;
    slot.shippedFile = shippedFile;
    // The record lives on its own, so the pointers callers hold stay good when feeds_ grows and
    // moves its slots.
    slot.feed = std::make_shared<Feed>();
    if (const auto& http = world_.services().http) {
        slot.request = http->Get({url, {}, engine::HttpBody::Text, {}, [](std::string_view body) {
                                      return std::shared_ptr<const engine::HttpParsed>(PromotionFeedReading::Read(body));
                                  }});
    } else {
        // Set before the call: TakeFeed then skips the response and goes straight to the shipped
        // copy, so the feed is done on return.
        slot.feed->downloadError = "no HTTP client is installed";
        TakeFeed(slot);
    }
    return slot.feed;
}

void PromotionCache::TakeFeed(FeedSlot& slot) {
    Feed& feed = *slot.feed;
    if (slot.request.Done() && feed.downloadError.empty()) {
        const engine::HttpResponse& r = slot.request.Response();
        auto reading = std::dynamic_pointer_cast<const PromotionFeedReading>(r.parsed);
        // A sign-in page of a public network answers 200 too: only a feed counts.
        if (!r.ok) feed.downloadError = r.error;
        else if (!reading || (!reading->ok && !reading->isFeed))
            feed.downloadError = slot.url + ": the answer is not a well-formed feed: " +
                                 (reading ? reading->error : std::string("it was not read"));
        else if (!reading->isFeed) feed.downloadError = slot.url + ": the answer is not a promotion feed";
        else {
            feed.downloaded = true;
            feed.text = r.body;
            feed.base = slot.url;
            feed.reading = std::move(reading);
        }
    }
    // The response is dropped only now, after its text and reading have been taken out.
    slot.request = {};
    if (!feed.downloaded) {
        // Offline the shipped copy takes over: information, not an error.
        Log::RunNotice(engine::LogLevel::Info, feed.downloadError);
        if (!slot.shippedFile.empty()) {
            feed.text = CrossPromotionFeed::ReadShipped(slot.shippedFile);
            feed.base = slot.shippedFile;
        }
        // Our own small file, read once: no worker needed.
        feed.reading = PromotionFeedReading::Read(feed.text.value_or(""));
    }
    const PromotionFeedReading& reading = *feed.reading;
    const std::string where = feed.base.empty() ? slot.url : feed.base;
    if (reading.emptyAddresses > 0)
        Log::Info("Cross promotion feed " + where + ": " + std::to_string(reading.emptyAddresses) +
                  " entries left out for an empty address");
    if (reading.pastTheCap > 0)
        Log::Info("Cross promotion feed " + where + ": " + std::to_string(reading.pastTheCap) +
                  " entries past the first " + std::to_string(PromotionFeedReading::kMaxEntries) + " left out");
    feed.done = true;
}

std::shared_ptr<const PromotionCache::Pictures> PromotionCache::PicturesOf(const CrossPromotionXMLItem& entry,
                                                                           const std::string& base) {
    // The base is part of the key because the same relative address leads elsewhere under another
    // base.
    const std::string key = AppKey(entry) + '\n' + base;
    auto [it, added] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (added) {
        e.name = entry.gameName;
        e.base = base;
        e.addresses.emplace_back(entry.gameIcon, Kind::Icon);
        for (const std::string& u : entry.portraitURLs) e.addresses.emplace_back(u, Kind::Portrait);
        for (const std::string& u : entry.landscapeURLs) e.addresses.emplace_back(u, Kind::Landscape);
    }
    // Giving up lasts as long as this cache: each further call gets a fresh failed record and
    // sends nothing.
    if (e.givenUp) {
        auto failed = std::make_shared<Pictures>();
        failed->done = failed->failed = true;
        failed->error = e.error;
        return failed;
    }
    if (e.working) return e.working;
    if (auto held = e.finished.lock()) return held;
    // New, or let go since: its pictures still in the cache make it quick.
    e.working = std::make_shared<Pictures>();
    e.tries = 0;
    // Finish drops working and keeps a weak pointer at most, so without this copy the record could
    // be gone before the return.
    std::shared_ptr<const Pictures> out = e.working;
    Begin(e);
    // Begin already looks at the results, so an entry whose pictures are all in the cache is done
    // without waiting a frame.
    if (e.working->done) Finish(e);
    else busy_.push_back(key);
    return out;
}

void PromotionCache::Finish(Entry& e) {
    // A record over the budget is not remembered, so the next PicturesOf starts again and may find
    // room.
    if (!e.working->overBudget) e.finished = e.working;
    e.working.reset();
}

namespace {

// Keyed by the resolved address, so a relative and an absolute form of one address share a
// picture. An address that cannot be resolved is kept apart by its raw text and base.
std::string AddressKey(const std::string& url, const std::string& base) {
    const engine::HttpTarget t = engine::ResolveHttpAddress(url, base);
    return t.kind == engine::HttpTarget::Kind::Invalid ? url + '\n' + base : t.where;
}

} // namespace

bool PromotionCache::MakeRoom(std::size_t pixels) {
    if (held_ + reserved_ + pixels <= pixelBudget) return true;
    // Pictures that nothing shows any more go first.
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        // A count of 1 means the map holds the only pointer. With a budget of 1000, 700 held and
        // 200 reserved, a need of 200 is too much; dropping 300 unused pixels leaves 400 + 200 +
        // 200 = 800, which fits.
        if (!it->second.busy && it->second.image && it->second.image.use_count() == 1) {
            held_ -= PixelsOf(it->second.image);
            it = addresses_.erase(it);
        } else ++it;
    }
    return held_ + reserved_ + pixels <= pixelBudget;
}

void PromotionCache::Begin(Entry& e) {
    ++e.tries;
    e.waiting = false;
    std::size_t needed = 0;
    // Only addresses not in the map are added, each at its largest size; any pixels of those
    // present are in held_ or reserved_ already.
    for (const auto& [url, kind] : e.addresses)
        if (!addresses_.count(AddressKey(url, e.base))) {
            const engine::IVec2 fit = FitFor(kind);
            needed += static_cast<std::size_t>(fit.x) * static_cast<std::size_t>(fit.y);
        }
    // Room is checked for the whole entry before the first request, so a try sends all its
    // requests or none.
    if (!MakeRoom(needed)) {
        if (!budgetLogged_)
            Log::Info("Cross promotion: the pictures have reached their budget of " + std::to_string(pixelBudget) +
                      " pixels; games past it are left out ('" + e.name + "' first)");
        budgetLogged_ = true;
        e.working->done = e.working->failed = e.working->overBudget = true;
        e.working->error = "over the picture budget";
        return;
    }
    for (const auto& [url, kind] : e.addresses) Request(AddressKey(url, e.base), url, e.base, kind);
    Step(e);
}

void PromotionCache::Request(const std::string& key, const std::string& url, const std::string& base, Kind kind) {
    // Step erases failed addresses before a retry, since one still in the map would not be
    // requested again.
    if (addresses_.count(key)) return;
    Address& a = addresses_[key];
    const auto& http = world_.services().http;
    if (!http) {
        a.error = "no HTTP client is installed";
        return;
    }
    const engine::IVec2 fit = FitFor(kind);
    // Reserved at once, so that the next MakeRoom counts pictures still on their way.
    a.reserved = static_cast<std::size_t>(fit.x) * static_cast<std::size_t>(fit.y);
    reserved_ += a.reserved;
    a.busy = true;
    a.request = http->Get({url, base, engine::HttpBody::Image, fit});
}

bool PromotionCache::Step(Entry& e) {
    Pictures& out = *e.working;
    bool busy = false;
    std::string error;
    for (const auto& [url, kind] : e.addresses) {
        auto it = addresses_.find(AddressKey(url, e.base));
        if (it == addresses_.end()) continue;
        Address& a = it->second;
        if (a.busy && a.request.Done()) {
            const engine::HttpResponse& r = a.request.Response();
            if (r.ok && r.image) {
                a.image = r.image;
                // The real size replaces the reservation: a 600 by 900 picture that reserved 720
                // by 1280 adds 540,000 pixels and frees 921,600.
                held_ += PixelsOf(a.image);
            } else a.error = r.ok ? url + ": the answer is not a picture" : r.error;
            reserved_ -= a.reserved;
            a.reserved = 0;
            a.busy = false;
            a.request = {};
        }
        busy |= a.busy;
        if (!a.busy && !a.image && error.empty()) error = a.error;
    }
    if (busy) return false;
    if (!error.empty()) {
        // Only the pictures that failed are fetched again.
        for (const auto& [url, kind] : e.addresses) {
            auto it = addresses_.find(AddressKey(url, e.base));
            if (it != addresses_.end() && !it->second.busy && !it->second.image) addresses_.erase(it);
        }
        if (e.tries < kTries) {
            e.waiting = true;
            // With three tries the waits are 2 * 1 = 2 and 2 * 2 = 4 seconds; a third failure
            // gives up.
            e.retryAt = world_.time().unscaledTimeExact() + kRetrySeconds * static_cast<float>(1 << (e.tries - 1));
            return false;
        }
        Log::Error("Cross promotion: '" + e.name + "' left out after " + std::to_string(e.tries) + " tries: " + error);
        out.done = out.failed = true;
        out.error = error;
        e.givenUp = true;
        e.error = error;
        return true;
    }
    out.icon = nullptr;
    out.portrait.clear();
    out.landscape.clear();
    for (const auto& [url, kind] : e.addresses) {
        // The record shares the picture, which raises its use count and keeps MakeRoom from
        // dropping it while the record lives.
        const PromotionTexture& image = addresses_.at(AddressKey(url, e.base)).image;
        if (kind == Kind::Icon) out.icon = image;
        else (kind == Kind::Portrait ? out.portrait : out.landscape).push_back(image);
    }
    out.done = true;
    return true;
}

void PromotionCache::BeginFrame(engine::World& world) {
    for (FeedSlot& s : feeds_)
        if (!s.feed->done && s.request.Done()) TakeFeed(s);
    if (busy_.empty()) return;
    const double now = world.time().unscaledTimeExact();
    for (std::size_t i = 0; i < busy_.size();) {
        auto it = entries_.find(busy_[i]);
        bool done = it == entries_.end() || !it->second.working;
        if (!done) {
            Entry& e = it->second;
            if (e.waiting) {
                // Begin can end the entry at once, from the cache or over the budget, so done is
                // read from the record.
                if (now >= e.retryAt) Begin(e);
                done = e.working->done;
            } else done = Step(e);
            if (done) Finish(e);
        }
        if (done) {
            // The last key fills the gap and i stays put, so the moved key is handled in this same
            // frame.
            busy_[i] = std::move(busy_.back());
            busy_.pop_back();
        } else ++i;
    }
}

CrossPromotionItemContent PromotionCache::MakeContent(const CrossPromotionXMLItem& entry, const Pictures& pictures) {
    return CrossPromotionItemContent(entry.appIdentifierForPlayStore, entry.appStoreID, entry.gameName, pictures.icon,
                                     pictures.portrait, pictures.landscape);
}

} // namespace bulwark
