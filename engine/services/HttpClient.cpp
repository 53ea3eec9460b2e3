/*
 * Hands out move-only owners for HTTP requests kept in generation-checked slots, so callers poll
 * for a result. A request goes from Get or Post into a slot and on to the derived client's
 * StartTransfer; the result returns through Complete, which marks the slot done for Done and
 * Response to read. Cancel, also run by the owner's destructor, stops a running transfer and frees
 * the slot. Two free functions decide where an address leads and whether a request may be sent.
 * The in-memory client answers in Pump from scripted responses.
 */
#include "engine/services/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace bulwark::engine {

namespace {

const HttpResponse& StaleResponse() {
    // Static because Response returns a reference, which must outlive the call even when there is
    // no slot to point into.
    static const HttpResponse r{false, 0, "the request is no longer known", {}, nullptr};
    return r;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7f
    // may be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The scheme of an absolute address ("https" of "https://..."), or empty.
std::string_view SchemeOf(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return url.substr(0, i);
        // Any other character before the colon means there is no scheme, so "img/a:b.png" stops at
        // the slash and counts as relative.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

} // namespace

// --- HttpRequest ---

HttpRequest::HttpRequest(std::shared_ptr<HttpClient> client, HttpHandle handle)
    : client_(std::move(client)), handle_(handle) {}

HttpRequest::HttpRequest(HttpRequest&& other) noexcept : client_(std::move(other.client_)), handle_(other.handle_) {
    other.handle_ = {};
}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    // Without this test a self-move would cancel the very request it should keep.
    if (this != &other) {
        Cancel();
        client_ = std::move(other.client_);
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

HttpRequest::~HttpRequest() { Cancel(); }

bool HttpRequest::Done() const { return !client_ || client_->IsDone(handle_); }

const HttpResponse& HttpRequest::Response() const {
    const HttpResponse* r = client_ ? client_->Find(handle_) : nullptr;
    return r ? *r : StaleResponse();
}

void HttpRequest::Cancel() {
    if (client_) client_->Cancel(handle_);
    client_.reset();
    handle_ = {};
}

// --- HttpClient ---

HttpClient::~HttpClient() = default;

HttpRequest HttpClient::Get(HttpGet get) {
    // A reused HttpGet may still carry a method and payload from a Post; clearing them makes this
    // a plain GET.
    get.method.clear();
    get.payload.clear();
    return Start(std::move(get));
}

HttpRequest HttpClient::Post(HttpGet request, std::string body, std::string method) {
    request.method = std::move(method);
    request.payload = std::move(body);
    return Start(std::move(request));
}

HttpRequest HttpClient::Start(HttpGet get) {
    const HttpHandle handle = slots_.Acquire();
    Slot& s = *slots_.Get(handle);
    // The request is stored before the transfer starts, so RequestOf can find it and the reference
    // passed on is to the slot's own copy.
    s.get = std::move(get);
    StartTransfer(handle.index, handle.generation, s.get);
    return HttpRequest(shared_from_this(), handle);
}

bool HttpClient::IsDone(HttpHandle h) const {
    const Slot* s = slots_.Get(h);
    // A stale handle counts as done, so waiting on a cancelled request ends.
    return !s || s->done;
}

const HttpResponse* HttpClient::Find(HttpHandle h) const {
    const Slot* s = slots_.Get(h);
    return s && s->done ? &s->response : nullptr;
}

void HttpClient::Cancel(HttpHandle h) {
    Slot* s = slots_.Get(h);
    if (!s) return;
    // The derived client hears only of transfers still running, and before the slot is released,
    // while the index still names this request.
    if (!s->done) CancelTransfer(h.index);
    *s = Slot{};  // the request and its response (a picture, perhaps) go now, not at reuse
    slots_.Release(h);
}

std::size_t HttpClient::PendingCount() const {
    std::size_t pending = 0;
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_.LiveAt(i) && !slots_[i].done) ++pending;
    return pending;
}

void HttpClient::Complete(std::uint32_t index, std::uint32_t gen, HttpResponse response) {
    Slot* s = slots_.Get({index, gen});
    // Late work is dropped here: after a cancel the generation no longer matches, and a second
    // completion must not replace a response already handed out by reference.
    if (!s || s->done) return;
    if (!response.ok && response.error.empty()) response.error = "the request failed without a reason";
    s->response = std::move(response);
    s->done = true;
}

const HttpGet* HttpClient::RequestOf(std::uint32_t index) const {
    // The range check comes first because the slot lookups take the index as given.
    return index < slots_.size() && slots_.LiveAt(index) ? &slots_[index].get : nullptr;
}

// --- addresses ---

HttpTarget ResolveHttpAddress(std::string_view url, std::string_view base) {
    HttpTarget t;
    if (url.empty()) {
        t.error = "empty address";
        return t;
    }
    const std::string scheme = Lower(SchemeOf(url));
    if (!scheme.empty()) {
        if (scheme != "http" && scheme != "https") {
            t.error = "protocol '" + scheme + "' is not allowed in " + std::string(url);
            return t;
        }
        t.kind = HttpTarget::Kind::Web;
        t.where = std::string(url);
        return t;
    }
    // A base with any scheme is treated as coming from the network, so it cannot lead into the
    // content folder.
    if (!Lower(SchemeOf(base)).empty()) {
        t.error = "relative address '" + std::string(url) + "' in a document from the network";
        return t;
    }
    if (url.front() == '/' || url.front() == '\\' || url.find('\\') != std::string_view::npos) {
        t.error = "address '" + std::string(url) + "' leaves the content folder";
        return t;
    }
    // The base's file name is dropped before joining: "promotion/feed.xml" with "img/a.png" gives
    // "promotion/img/a.png". Normalising then folds the dots, so "../../x" becomes "../x" and is
    // refused below.
    std::filesystem::path joined = std::filesystem::path(std::string(base)).parent_path() / std::string(url);
    joined = joined.lexically_normal();
    const std::string text = joined.generic_string();
    // Climbing out is visible only after normalising. The folder itself and paths ending in a
    // slash are refused too, as they name no file. The empty test must precede text.back().
    if (joined.empty() || joined.is_absolute() || text == ".." || text.rfind("../", 0) == 0 || text == "." ||
        text.back() == '/') {
        t.error = "address '" + std::string(url) + "' leaves the content folder";
        return t;
    }
    t.kind = HttpTarget::Kind::Content;
    t.where = text;
    return t;
}

std::string HttpRequestProblem(const HttpGet& request, HttpTarget::Kind kind) {
    if (!request.method.empty() && request.method != "GET" && request.method != "POST" && request.method != "PUT")
        return "the method '" + request.method + "' is not one this client sends";
    const bool sends = !request.method.empty() && request.method != "GET";
    if (sends && kind == HttpTarget::Kind::Content) return "a body cannot be sent to the content folder";
    if (request.payload.size() > HttpLimits::kSendBytes)
        return "the body to send is larger than the cap of " + std::to_string(HttpLimits::kSendBytes) + " bytes";
    const auto clean = [](std::string_view s) {
        return std::none_of(s.begin(), s.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // Tabs and line breaks are refused; bytes from 0x80 up pass, so UTF-8 values are
            // accepted.
            return u < 0x20 || u == 0x7f;
        });
    };
    for (const auto& [name, value] : request.headers) {
        const bool token = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
        // The message names the header but leaves out its value, which may hold a token.
        if (!token || !clean(value)) return "the header '" + Lower(name) + "' is not a single clean line";
    }
    return {};
}

// --- RecordingHttpClient ---

void RecordingHttpClient::StartTransfer(std::uint32_t index, std::uint32_t gen, const HttpGet& get) {
    // This copy outlives the slot, so tests can still read a request after it was cancelled.
    requests.push_back(get);
    const HttpTarget target = ResolveHttpAddress(get.url, get.base);
    std::string problem = target.kind == HttpTarget::Kind::Invalid ? std::string() : HttpRequestProblem(get, target.kind);
    pending_.push_back({index, gen, get.url, std::move(problem)});
}

void RecordingHttpClient::CancelTransfer(std::uint32_t index) {
    ++cancelled;
    // The index alone is enough, since Cancel calls this before the slot can be reused.
    std::erase_if(pending_, [index](const Pending& p) { return p.index == index; });
}

void RecordingHttpClient::Pump() {
    // Answers may start new requests in later frames only: take a snapshot.
    std::vector<Pending> still;
    std::vector<Pending> now;
    now.swap(pending_);
    for (const Pending& p : now) {
        auto it = std::find_if(answers_.begin(), answers_.end(), [&](const auto& a) { return a.first == p.url; });
        if (answerFor) {
            // A refused request never reaches answerFor; its problem is reported further down.
            if (const HttpGet* asked = RequestOf(p.index); asked && p.problem.empty()) {
                std::optional<HttpResponse> answer = answerFor(*asked);
                if (answer) {
                    Complete(p.index, p.gen, std::move(*answer));
                    continue;
                }
            }
        }
        const HttpGet* get = RequestOf(p.index);
        // The order decides: a refusal wins over a scripted answer, which wins over
        // unansweredError. With none of these the request waits for another Pump.
        if (!p.problem.empty()) Complete(p.index, p.gen, {false, 0, p.problem, {}, nullptr});
        else if (it != answers_.end() && get && get->parse && it->second.ok) {
            // Parses into a copy, so the scripted answer stays unchanged for later requests to the
            // same address.
            HttpResponse r = it->second;
            r.parsed = get->parse(r.body);
            Complete(p.index, p.gen, std::move(r));
        } else if (it != answers_.end()) Complete(p.index, p.gen, it->second);
        else if (!unansweredError.empty()) Complete(p.index, p.gen, {false, 0, unansweredError, {}, nullptr});
        else still.push_back(p);
    }
    // Requests started during the loop landed in pending_; they go behind the older ones, which
    // keeps the queue oldest first.
    still.insert(still.end(), pending_.begin(), pending_.end());
    pending_.swap(still);
}

void RecordingHttpClient::Answer(const std::string& url, HttpResponse response) {
    // Each address keeps one answer; setting it again replaces the earlier one, also for requests
    // already waiting.
    auto it = std::find_if(answers_.begin(), answers_.end(), [&](const auto& a) { return a.first == url; });
    if (it != answers_.end()) it->second = std::move(response);
    else answers_.emplace_back(url, std::move(response));
}

void RecordingHttpClient::AnswerText(const std::string& url, std::string body) {
    Answer(url, {true, 200, {}, std::move(body), nullptr});
}

void RecordingHttpClient::AnswerImage(const std::string& url, std::shared_ptr<const Image> image) {
    Answer(url, {true, 200, {}, {}, std::move(image)});
}

void RecordingHttpClient::AnswerError(const std::string& url, std::string error, long status) {
    // An empty error text is filled in by Complete when the answer is delivered.
    Answer(url, {false, status, std::move(error), {}, nullptr});
}

} // namespace bulwark::engine
