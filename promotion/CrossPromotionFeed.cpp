#include "promotion/CrossPromotionFeed.h"

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PlatformInfo.h"
#include "engine/XmlDocument.h"
#include "engine/services/HttpClient.h"

#include <fstream>
#include <sstream>

namespace bulwark {

using engine::Log;

namespace {

std::string g_feedURLOverride;

constexpr const char* kNoClient = "no HTTP client is installed";

} // namespace

void CrossPromotionFeed::SetFeedURLOverride(std::string url) { g_feedURLOverride = std::move(url); }

std::string CrossPromotionFeed::FeedURL() { return g_feedURLOverride.empty() ? kDefaultFeedURL : g_feedURLOverride; }

engine::Routine CrossPromotionFeed::DownloadFeed(std::shared_ptr<engine::HttpClient> http, std::string url,
                                                 std::shared_ptr<Download> out) {
    if (!http) {
        out->error = kNoClient;
        out->done = true;
        co_return;
    }
    engine::HttpRequest request = http->Get({url, {}, engine::HttpBody::Text});
    co_await request;
    const engine::HttpResponse& response = request.Response();
    if (!response.ok) {
        out->error = response.error;
    } else {
        // A sign-in page of a public network answers 200 too: only a feed counts.
        engine::XmlDocument doc;
        if (!doc.Parse(response.body)) out->error = url + ": the answer is not a well-formed feed: " + doc.Error();
        else if (doc.Select("//zorvane").empty()) out->error = url + ": the answer is not a promotion feed";
        else {
            out->ok = true;
            out->text = response.body;
        }
    }
    out->done = true;
}

engine::Routine CrossPromotionFeed::Load(std::shared_ptr<engine::HttpClient> http, std::string url,
                                         std::string shippedFile, std::shared_ptr<Text> out) {
    auto download = std::make_shared<Download>();
    co_await DownloadFeed(http, url, download);
    out->downloaded = TakeDownload(*download, url, out->text, out->base);
    if (!out->downloaded) {
        out->downloadError = download->error;
        if (!shippedFile.empty()) {
            out->text = ReadShipped(shippedFile);
            out->base = shippedFile;
        }
    }
    out->done = true;
}

std::optional<std::string> CrossPromotionFeed::ReadShipped(std::string_view contentPath) {
    const engine::HttpTarget target = engine::ResolveHttpAddress(contentPath, "");
    if (target.kind != engine::HttpTarget::Kind::Content) {
        Log::Error("Cross promotion: the shipped feed '" + std::string(contentPath) + "' is not a content file" +
                   (target.error.empty() ? std::string() : ": " + target.error));
        return std::nullopt;
    }
    const auto path = engine::Paths::ContentDir() / target.where;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        Log::Error("Cross promotion: cannot read the shipped feed " + path.string());
        return std::nullopt;
    }
    return text.str();
}

engine::Routine CrossPromotionFeed::DownloadImages(std::shared_ptr<engine::HttpClient> http,
                                                   CrossPromotionXMLItem entry, std::string base,
                                                   std::shared_ptr<Images> out) {
    // One picture at a time: a failure is logged and marks the entry, the rest still run.
    const auto one = [&](const std::string& url) -> std::optional<engine::HttpRequest> {
        if (!http) return std::nullopt;
        return http->Get({url, base, engine::HttpBody::Image});
    };
    out->portrait.assign(entry.portraitURLs.size(), nullptr);
    out->landscape.assign(entry.landscapeURLs.size(), nullptr);
    const std::size_t total = 1 + entry.portraitURLs.size() + entry.landscapeURLs.size();
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& url = i == 0 ? entry.gameIcon
                                 : i <= entry.portraitURLs.size()
                                     ? entry.portraitURLs[i - 1]
                                     : entry.landscapeURLs[i - 1 - entry.portraitURLs.size()];
        PromotionTexture& slot = i == 0 ? out->icon
                                 : i <= entry.portraitURLs.size()
                                     ? out->portrait[i - 1]
                                     : out->landscape[i - 1 - entry.portraitURLs.size()];
        std::optional<engine::HttpRequest> request = one(url);
        if (!request) {
            Log::Error(std::string("Cross promotion: ") + kNoClient);
            out->failed = true;
            continue;
        }
        co_await *request;
        const engine::HttpResponse& response = request->Response();
        if (!response.ok || !response.image) {
            Log::Error(response.ok ? url + ": the answer is not a picture" : response.error);
            out->failed = true;
        } else {
            slot = response.image;
        }
    }
    out->done = true;
}

CrossPromotionItemContent CrossPromotionFeed::MakeContent(const CrossPromotionXMLItem& entry, const Images& images) {
    return CrossPromotionItemContent(entry.appIdentifierForPlayStore, entry.appStoreID, entry.gameName, images.icon,
                                     images.portrait, images.landscape);
}

bool CrossPromotionFeed::IsRunningApp(const CrossPromotionXMLItem& entry) {
    return entry.appIdentifierForPlayStore == engine::PlatformInfo::PackageIdentifier();
}

bool CrossPromotionFeed::TakeDownload(Download& download, const std::string& url, std::optional<std::string>& text,
                                      std::string& base) {
    if (!download.ok) {
        Log::Info(download.error);
        return false;
    }
    text = std::move(download.text);
    base = url;
    return true;
}

} // namespace bulwark
