#pragma once
// HTTP requests that never hold up the frame.
//
//   engine::HttpRequest req = http->Get({url, base, engine::HttpBody::Image});
//   co_await req;                                  // inside a Routine
//   if (!req.Response().ok) Log::Error(req.Response().error);
//
//   engine::HttpGet call{url};
//   call.headers = {{"Authorization", "Bearer " + token}};
//   engine::HttpRequest sent = http->Post(std::move(call), json);  // or "PUT"
//
// Contract:
// - Get() never completes the request inside the call; the client moves transfers on in
//   Pump(), which the World calls once a frame before Update, and results appear there,
//   on the main thread. No callback runs on another thread.
// - A request is owned by its HttpRequest: destroying it (a routine that is stopped
//   destroys its locals) cancels the transfer and frees the slot. Requests sit in a
//   SlotPool, so a stale handle reads as "no such request", never another's.
// - A failure is a response with ok false and a non-empty error text: a network error
//   (the library's text), an HTTP status of 400 or above ("HTTP status 404"; the body
//   the server sent with it is kept, within the cap), a body past its cap, a forbidden
//   protocol or address, bytes that are not a PNG or JPEG or a picture larger than
//   kMaxImageSide on a side.
// - Post() sends its body (at most kSendBytes) with the request's headers; it is never
//   redirected (a 3xx answer fails) and never reads the content folder. Header names
//   and values with line breaks or other control characters are refused.
// - Addresses: http and https only, also for redirects (at most kMaxRedirects). A
//   relative address is read from the game's content folder through the same path,
//   resolved against `base` (see ResolveHttpAddress): only inside that folder, and never
//   for a base that came from the network.
// - Image requests deliver a decoded picture, shared: the views hand the same Image to
//   every widget that shows it, and it is freed with the last of them. A picture larger
//   than the request's `fit` box is scaled down to it before it is handed over.
// - Work that belongs with a download (scaling a picture, reading a feed with `parse`)
//   is done off the main thread by clients that have one; the twin does it in Pump().
#include "engine/Math.h"
#include "engine/SlotPool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bulwark::engine {

class Image;
class HttpClient;

enum class HttpBody : std::uint8_t { Text, Image };

struct HttpLimits {
    static constexpr std::size_t kTextBytes = std::size_t{1} << 20;   // a feed
    static constexpr std::size_t kImageBytes = std::size_t{8} << 20;  // one picture, encoded
    static constexpr std::size_t kSendBytes = std::size_t{1} << 20;   // a posted body (a game's replay)
    static constexpr int kMaxImageSide = 4096;
    static constexpr int kMaxRedirects = 5;
    static constexpr long kConnectTimeoutMs = 10'000;
    static constexpr long kTotalTimeoutMs = 30'000;
};

// What a parser makes of a text body (HttpGet::parse); the caller casts it back.
struct HttpParsed {
    virtual ~HttpParsed() = default;
};
// May run on another thread: it must touch nothing but the body it is given.
using HttpParser = std::function<std::shared_ptr<const HttpParsed>(std::string_view body)>;

struct HttpGet {
    HttpGet() = default;
    HttpGet(std::string url, std::string base = {}, HttpBody body = HttpBody::Text, IVec2 fit = {0, 0},
            HttpParser parse = {})
        : url(std::move(url)), base(std::move(base)), body(body), fit(fit), parse(std::move(parse)) {}

    std::string url;
    // The address `url` may be relative to: a content-folder path ("promotion/feed.xml"),
    // a web address (relative addresses are then refused) or empty (the folder's root).
    std::string base;
    HttpBody body = HttpBody::Text;
    // Image requests: the largest size wanted, in pixels; {0, 0}: as decoded.
    IVec2 fit{0, 0};
    // Text requests: read the body once it is in; the result is HttpResponse::parsed.
    HttpParser parse;
    // Extra request headers, name and value ("Authorization", "Bearer ...").
    std::vector<std::pair<std::string, std::string>> headers;
    // The certificate authorities (a PEM file) that this request's server may be signed
    // by; empty: the system's store.
    std::string caFile;
    // Set by Post(): the method and the body sent. Empty method: a GET.
    std::string method;
    std::string payload;
};

struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(bool ok, long status, std::string error, std::string body = {},
                 std::shared_ptr<const Image> image = nullptr, std::shared_ptr<const HttpParsed> parsed = nullptr)
        : ok(ok), status(status), error(std::move(error)), body(std::move(body)), image(std::move(image)),
          parsed(std::move(parsed)) {}

    bool ok = false;
    long status = 0;                     // HTTP status; 0 when none arrived or for content files
    std::string error;                   // never empty when !ok
    std::string body;                    // Text requests
    std::shared_ptr<const Image> image;  // Image requests
    std::shared_ptr<const HttpParsed> parsed;  // what HttpGet::parse made of the body
};

// Names one request in its client's slots (generation 0: none).
using HttpHandle = SlotHandle;

// Owns one request. Move-only; destroying it cancels the request.
class HttpRequest {
public:
    HttpRequest() = default;
    HttpRequest(std::shared_ptr<HttpClient> client, HttpHandle handle);
    HttpRequest(HttpRequest&& other) noexcept;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    // True once the response is in, and for an empty or stale request.
    bool Done() const;
    // The response once Done(); an empty or stale request reads as a failure.
    const HttpResponse& Response() const;
    void Cancel();

private:
    std::shared_ptr<HttpClient> client_;
    HttpHandle handle_;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    virtual ~HttpClient();

    // The client must be held by a shared_ptr (Services::http).
    HttpRequest Get(HttpGet get);
    // `method` is POST or PUT; the body goes as application/json unless a Content-Type
    // header says otherwise.
    HttpRequest Post(HttpGet request, std::string body, std::string method = "POST");
    // Moves transfers on and completes the finished ones. Main thread, once a frame.
    virtual void Pump() = 0;

    bool IsDone(HttpHandle h) const;
    // Null while the request runs or when the handle is stale.
    const HttpResponse* Find(HttpHandle h) const;
    void Cancel(HttpHandle h);
    std::size_t PendingCount() const;

protected:
    // `index` names the request in Complete(); `gen` tells it apart from a later one in
    // the same slot (for work that finishes after a cancel).
    virtual void StartTransfer(std::uint32_t index, std::uint32_t gen, const HttpGet& get) = 0;
    virtual void CancelTransfer(std::uint32_t index) = 0;
    // From Pump() only. Ignored when the slot was cancelled or reused meanwhile.
    void Complete(std::uint32_t index, std::uint32_t gen, HttpResponse response);
    const HttpGet* RequestOf(std::uint32_t index) const;

private:
    HttpRequest Start(HttpGet request);

    struct Slot {
        bool done = false;
        HttpGet get;
        HttpResponse response;
    };
    SlotPool<Slot> slots_;
};

// Where an address leads.
struct HttpTarget {
    enum class Kind { Web, Content, Invalid };
    Kind kind = Kind::Invalid;
    std::string where;  // the web address, or a normalised path inside the content folder
    std::string error;  // Invalid: why
};
HttpTarget ResolveHttpAddress(std::string_view url, std::string_view base);
// Why a request cannot be sent as it is (a method other than GET, POST or PUT, a body
// past kSendBytes, a header with a control character, a body for the content folder);
// empty when it can. Clients refuse such a request in their next Pump.
std::string HttpRequestProblem(const HttpGet& request, HttpTarget::Kind kind);

// Answers nothing by itself: tests script answers by address and read what was asked.
// Answers are handed out in Pump(), never inside Get().
class RecordingHttpClient final : public HttpClient {
public:
    void Pump() override;
    // Sets the answer for an address (later requests included).
    void Answer(const std::string& url, HttpResponse response);
    void AnswerText(const std::string& url, std::string body);
    void AnswerImage(const std::string& url, std::shared_ptr<const Image> image);
    void AnswerError(const std::string& url, std::string error, long status = 0);
    // Addresses without an answer stay pending, or fail with this error when it is set.
    std::string unansweredError;
    // Asked first for every request: an answer, or none to fall back to the answers by
    // address (a stand-in server that looks at methods and bodies).
    std::function<std::optional<HttpResponse>(const HttpGet&)> answerFor;

    std::vector<HttpGet> requests;  // every Get, oldest first
    std::size_t cancelled = 0;

protected:
    void StartTransfer(std::uint32_t index, std::uint32_t gen, const HttpGet& get) override;
    void CancelTransfer(std::uint32_t index) override;

private:
    struct Pending {
        std::uint32_t index, gen;
        std::string url;
        std::string problem;  // refused at the next Pump
    };
    std::vector<Pending> pending_;
    std::vector<std::pair<std::string, HttpResponse>> answers_;
};

} // namespace bulwark::engine
