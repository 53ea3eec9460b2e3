#pragma once
// The promotion's downloads, shared by everything in one World that shows promoted games
// (the list, the single card, the house ads): each feed address and each picture
// address is requested once, whoever asks and however often.
//
//   PromotionCache& cache = PromotionCache::In(world());
//   auto feed = cache.FeedFrom(url, CrossPromotionFeed::kShippedFeed);
//   co_await engine::WaitUntil{[f = feed.get()] { return f->done; }};
//   for (const CrossPromotionXMLItem& e : feed->reading->entries) {
//       auto pictures = cache.PicturesOf(e, feed->base);
//       co_await engine::WaitUntil{[p = pictures.get()] { return p->done; }};
//       if (!pictures->failed) use(*pictures);
//   }
//
// - The feed is read once, on the HTTP client's worker (PromotionFeedReading); a failed
//   download, or an answer that is no feed, falls back on the shipped copy.
// - Pictures are scaled down on the worker to the largest size they are shown at on
//   this screen (kShownBox, in canvas units), so no frame uploads or holds more.
// - An entry whose pictures fail is tried kTries times, kRetrySeconds apart and then
//   doubling; only the pictures that failed are fetched again. Giving up is logged once.
// - Decoded pictures stay within kPixelBudget pixels: pictures only the cache still
//   holds make room first; an entry that still does not fit is left out (done, failed,
//   overBudget), logged once per World, and may be asked for again later.
//
// Main thread only; results change in BeginFrame, after the HTTP client's pump. (The
// waits capture plain pointers, the routine's local keeping the record: GCC 12 destroys
// a co_await operand's captured shared_ptr twice.) (The
// waits capture plain pointers: the routine's local keeps the record, and GCC 12
// destroys a co_await operand's capture of a shared_ptr twice.)
#include "engine/Math.h"
#include "engine/WorldSystem.h"
#include "engine/services/HttpClient.h"
#include "promotion/CrossPromotionFeedReader.h"
#include "promotion/CrossPromotionItemContent.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bulwark {

// A feed as the views use it: read once, its entries filtered.
struct PromotionFeedReading final : engine::HttpParsed {
    static constexpr std::size_t kMaxEntries = 100;

    bool ok = false;        // the document was read to its end
    bool isFeed = false;    // well-formed, with a "zorvane" element: a promotion feed
    std::string error;      // !ok: the reader's description, for the log
    // Feed order: one per app (both identifiers; the first copy), each with an
    // identifier and an icon address, at most kMaxEntries.
    std::vector<CrossPromotionXMLItem> entries;
    std::size_t emptyAddresses = 0;  // entries left out for an empty icon address
    std::size_t pastTheCap = 0;      // entries left out past kMaxEntries

    // Safe on any thread: it touches nothing but `text`.
    static std::shared_ptr<const PromotionFeedReading> Read(std::string_view text);
};

class PromotionCache final : public engine::WorldSystem {
public:
    static constexpr int kTries = 3;
    static constexpr float kRetrySeconds = 2;
    static constexpr std::size_t kPixelBudget = std::size_t{16} << 20;  // 64 MB of pixels
    // The largest each kind of picture is shown at (canvas units): the house ads'
    // slideshow for screenshots in portrait, the list's frame for those in landscape,
    // the single card's icon.
    enum class Kind { Icon, Portrait, Landscape };
    static engine::Vec2 ShownBox(Kind kind);

    // Settable for tests.
    std::size_t pixelBudget = kPixelBudget;

    static PromotionCache& In(engine::World& world);
    explicit PromotionCache(engine::World& world) : world_(world) {}

    struct Feed {
        bool done = false;
        bool downloaded = false;          // from the address; false: the shipped copy or nothing
        std::string downloadError;        // why the download was not used
        std::optional<std::string> text;  // absent: neither source gave one
        std::string base;                 // what relative addresses in it are relative to
        std::shared_ptr<const PromotionFeedReading> reading;  // never null once done
    };
    // The feed at `url` (an empty shippedFile: no fallback).
    std::shared_ptr<const Feed> FeedFrom(const std::string& url, const std::string& shippedFile);

    struct Pictures {
        bool done = false;
        bool failed = false;      // given up, or left out for the budget
        bool overBudget = false;
        std::string error;        // failed: why
        PromotionTexture icon;
        std::vector<PromotionTexture> portrait;   // feed order
        std::vector<PromotionTexture> landscape;  // feed order
    };
    // The pictures of one entry; asked again while someone holds it, the same record.
    std::shared_ptr<const Pictures> PicturesOf(const CrossPromotionXMLItem& entry, const std::string& base);

    static CrossPromotionItemContent MakeContent(const CrossPromotionXMLItem& entry, const Pictures& pictures);

    // Pixels of the pictures held and on their way (reserved at their largest).
    std::size_t PixelsInUse() const { return held_ + reserved_; }

    void BeginFrame(engine::World& world) override;

private:
    struct FeedSlot {
        std::string url, shippedFile;
        std::shared_ptr<Feed> feed;
        engine::HttpRequest request;
    };
    struct Address {
        engine::HttpRequest request;
        PromotionTexture image;
        std::string error;
        bool busy = false;
        std::size_t reserved = 0;
    };
    struct Entry {
        std::string name;
        std::vector<std::pair<std::string, Kind>> addresses;  // icon, portrait, landscape
        std::string base;
        // While it runs the cache holds the record; once done only those who asked,
        // so pictures nothing shows any more can be let go.
        std::shared_ptr<Pictures> working;
        std::weak_ptr<Pictures> finished;
        bool givenUp = false;
        std::string error;  // givenUp: why
        int tries = 0;
        bool waiting = false;  // for a retry at retryAt
        double retryAt = 0;
    };

    void TakeFeed(FeedSlot& slot);
    void Begin(Entry& entry);
    bool Step(Entry& entry);  // true once done
    void Finish(Entry& entry);
    void Request(const std::string& key, const std::string& url, const std::string& base, Kind kind);
    bool MakeRoom(std::size_t pixels);
    engine::IVec2 FitFor(Kind kind) const;

    engine::World& world_;
    std::vector<FeedSlot> feeds_;
    std::unordered_map<std::string, Address> addresses_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> busy_;  // keys of entries not done
    std::size_t held_ = 0, reserved_ = 0;
    bool budgetLogged_ = false;
};

} // namespace bulwark
