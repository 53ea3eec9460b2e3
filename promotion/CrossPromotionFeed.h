#pragma once
// The promotion feed: reading it into entries, fetching it with the shipped copy as the
// fallback, and fetching one entry's pictures. The two promotion views are built from
// these pieces, and so can any other subsystem that shows promoted games (house ads):
//
//   auto feed = std::make_shared<CrossPromotionFeed::Text>();
//   co_await CrossPromotionFeed::Load(http, url, CrossPromotionFeed::kShippedFeed, feed);
//   CrossPromotionFeed::Reading r = CrossPromotionFeed::Read(feed->text.value_or(""));
//   for (const CrossPromotionXMLItem& e : r.entries) {        // feed order, unfiltered:
//       if (CrossPromotionFeed::IsRunningApp(e)) continue;    // skip our own entry
//       auto pics = std::make_shared<CrossPromotionFeed::Images>();
//       co_await CrossPromotionFeed::DownloadImages(http, e, feed->base, pics);
//       if (!pics->failed) use(CrossPromotionFeed::MakeContent(e, *pics));
//   }
//
// (`http` is world().services().http; the routines run on the component that awaits
// them and end with it.) Relative picture addresses in the shipped feed are read from
// the content folder, so all of this works offline as it does online.
#include "engine/Routine.h"
#include "promotion/CrossPromotionFeedReader.h"
#include "promotion/CrossPromotionItemContent.h"
#include "promotion/CrossPromotionXMLItem.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark {

namespace engine {
class HttpClient;
}

class CrossPromotionFeed {
public:
    // The copy that ships with the game, inside the content folder.
    static constexpr const char* kShippedFeed = "promotion/feed.xml";
    // No such host exists: without --promo-feed the shipped copy is what players see.
    static constexpr const char* kDefaultFeedURL = "https://promotion.bulwark.invalid/feed.xml";
    // Set from the command line for one run; empty: kDefaultFeedURL.
    static void SetFeedURLOverride(std::string url);
    static std::string FeedURL();

    using Reading = CrossPromotionFeedReader::Reading;
    static Reading Read(std::string_view text) { return CrossPromotionFeedReader::Read(text); }

    // The feed in use after Load.
    struct Text {
        bool done = false;
        bool downloaded = false;          // from the address; false: the shipped copy or nothing
        std::string downloadError;        // why the download was not used
        std::optional<std::string> text;  // absent: neither source gave one
        std::string base;                 // what relative addresses in it are relative to
    };
    // The download of `url`; a failed one, or an answer that is not a well-formed feed
    // (a captive portal's page), falls back on `shippedFile`. Logs the download error.
    static engine::Routine Load(std::shared_ptr<engine::HttpClient> http, std::string url, std::string shippedFile,
                                std::shared_ptr<Text> out);

    // Only the download, for views that act on its outcome themselves.
    struct Download {
        bool done = false;
        bool ok = false;
        std::string text;
        std::string error;
    };
    static engine::Routine DownloadFeed(std::shared_ptr<engine::HttpClient> http, std::string url,
                                        std::shared_ptr<Download> out);
    // A finished download's feed into text and base (what its relative addresses are
    // relative to). A failed one is logged as information, since offline the shipped
    // copy takes over, and leaves both alone: false.
    static bool TakeDownload(Download& download, const std::string& url, std::optional<std::string>& text,
                             std::string& base);

    // The text of a file of the content folder (nullopt, logged, when it cannot be read).
    static std::optional<std::string> ReadShipped(std::string_view contentPath);

    // One entry's icon, portrait and landscape screenshots, requested one after another.
    // Every failure is logged and sets `failed`; the remaining requests still run.
    struct Images {
        bool done = false;
        bool failed = false;
        PromotionTexture icon;
        std::vector<PromotionTexture> portrait;
        std::vector<PromotionTexture> landscape;
    };
    static engine::Routine DownloadImages(std::shared_ptr<engine::HttpClient> http, CrossPromotionXMLItem entry,
                                          std::string base, std::shared_ptr<Images> out);

    static CrossPromotionItemContent MakeContent(const CrossPromotionXMLItem& entry, const Images& images);
    // The entry names the game that is running (its store identifier, exactly).
    static bool IsRunningApp(const CrossPromotionXMLItem& entry);
};

} // namespace bulwark
