/*
 * Runs HTTP requests and content-file reads off the main thread and hands the answers back in
 * Pump. StartTransfer checks a request, then queues a curl transfer for the network thread or a
 * file job for the worker. The network thread drives the transfers and passes bodies that need
 * decoding or parsing to the worker; both deliver into one results queue, which Pump empties on
 * the main thread. Slot index and generation travel with every piece of work, so an answer can be
 * matched to its request.
 */
#include "platform/CurlHttpClient.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Paths.h"

#include <SDL_image.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace bulwark::platform {

namespace fs = std::filesystem;
using engine::HttpBody;
using engine::HttpResponse;

namespace {

// Owns its easy handle and header list; the multi handle must have let go of it first.
struct Transfer {
    Transfer() = default;
    // curl holds pointers into this object (body target, private pointer, error buffer), and a
    // copy would free the same handle twice.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The handle goes first because it still refers to the header list, which curl does not
        // copy.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool sends = false;  // a POST or PUT: never redirected
    std::uint32_t index = 0, gen = 0;
    engine::HttpGet get;
    std::string url;  // resolved
    std::string data;
    // Largest body accepted, in bytes; WriteBody enforces it.
    std::size_t cap = 0;
    // Tells Finish that the write error came from the cap and not from the network.
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Work for the worker: decode or read bytes that arrived, or read a content file first.
struct Job {
    std::uint32_t index = 0, gen = 0;
    engine::HttpGet get;
    std::string name;   // for error texts
    std::string bytes;  // the body ...
    fs::path file;      // ... or read this first
    long status = 0;
};

struct Result {
    std::uint32_t index = 0, gen = 0;
    HttpResponse response;
};

// An order for the network thread, in the order the main thread gave them: a cancel of
// a slot comes before a later start in the same slot.
struct Command {
    // Owned by the order until the network thread takes it over; an order that is never carried
    // out frees it with the queue.
    std::unique_ptr<Transfer> start;  // null: cancel `index`
    std::uint32_t index = 0;
};

// Counts what really arrives, since a server need not declare a length. With a cap of 1000 and 900
// bytes held, a piece of 200 is refused whole.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->data.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->data.append(data, n);
    return n;
}

std::string CapText(std::size_t cap) { return "the body is larger than the cap of " + std::to_string(cap) + " bytes"; }

std::string Lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

HttpResponse Failure(const std::string& name, const std::string& why, long status = 0) {
    return HttpResponse{false, status, name + ": " + why, {}, nullptr};
}

// Names under the reserved top-level domain "invalid" never resolve anywhere: refused
// without asking a name server (the default feed address is one).
bool ReservedInvalidHost(const std::string& url) {
    CURLU* u = curl_url();
    // An address that cannot be examined counts as not reserved; the transfer itself then reports
    // what is wrong.
    if (!u) return false;
    bool invalid = false;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        std::string h(host);
        for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A fully qualified name may end in a dot: "feed.invalid." is the same host as
        // "feed.invalid".
        if (!h.empty() && h.back() == '.') h.pop_back();
        // The dot is part of the comparison, so "feed.invalid" matches but "notinvalid" does not.
        invalid = h == "invalid" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".invalid") == 0);
    }
    curl_free(host);
    curl_url_cleanup(u);
    return invalid;
}

} // namespace

// State shared by the main thread, the network thread and the worker. The three queues and the
// stop flag are guarded by the mutex; options and contentRoot are set before the threads start and
// only read afterwards.
struct CurlHttpClient::Impl {
    CurlHttpOptions options;
    fs::path contentRoot;  // canonical
    // Touched by the main thread alone, so it needs no lock.
    std::vector<Result> refused;  // completed at the next Pump, never inside Get

    // One lock for the queues between the threads; nothing slow runs under it.
    std::mutex mutex;
    std::condition_variable wake;  // the worker's
    bool stopping = false;
    std::vector<Command> commands;  // main -> network
    std::deque<Job> jobs;           // main and network -> worker
    std::vector<Result> results;    // network and worker -> main
    std::vector<Result> taken;      // Pump's side of `results`, kept to reuse its storage

    // The network thread's own.
    CURLM* multi = nullptr;
    // A transfer stays here exactly while its handle is in `multi`.
    std::vector<std::unique_ptr<Transfer>> transfers;

    std::thread network;
    std::thread worker;

    // The order matters: raise the flag, wake both threads, join them, and only then touch the
    // network thread's transfers. Each handle leaves `multi` before it is cleaned up, and `multi`
    // goes last. When Create fails early there are no threads and no set, which the checks allow
    // for.
    ~Impl() {
        {
            // Set under the lock so that the worker cannot check the flag, miss the change and
            // then sleep through the notification.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (multi) curl_multi_wakeup(multi);
        if (network.joinable()) network.join();
        if (worker.joinable()) worker.join();
        for (auto& t : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        {
            std::lock_guard lock(mutex);
            commands.clear();
        }
        if (multi) curl_multi_cleanup(multi);
    }

    void Post(Job job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void Deliver(Result r) {
        std::lock_guard lock(mutex);
        results.push_back(std::move(r));
    }

    void Order(Command c) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(c));
        }
        // curl remembers a wakeup that comes before the poll, so an order given while the loop is
        // busy does not wait for the poll's timeout.
        curl_multi_wakeup(multi);
    }

    // Connecting, TLS and the transfers all happen here, never on the main thread.
    void NetworkLoop() {
        std::vector<Command> orders;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                // Takes all waiting orders in one short lock; they are carried out after it is
                // released.
                orders.swap(commands);
            }
            for (Command& c : orders) {
                if (c.start) {
                    // On failure the order still owns the transfer, and orders.clear() frees it.
                    if (curl_multi_add_handle(multi, c.start->easy) != CURLM_OK) {
                        Deliver({c.start->index, c.start->gen, Failure(c.start->url, "curl cannot start the transfer")});
                        continue;
                    }
                    transfers.push_back(std::move(c.start));
                    continue;
                }
                auto it = std::find_if(transfers.begin(), transfers.end(),
                                       [&](const auto& t) { return t->index == c.index; });
                // The transfer has finished already, or the slot never had one here (a refused
                // request or a content file).
                if (it == transfers.end()) continue;
                // Must come before the erase, which destroys the handle.
                curl_multi_remove_handle(multi, (*it)->easy);
                transfers.erase(it);
            }
            orders.clear();
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                // Gives back the Transfer pointer that StartTransfer stored in the handle.
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // Copied now because the message is no longer valid once the handle is removed
                // from the set.
                const CURLcode rc = msg->data.result;
                auto it = std::find_if(transfers.begin(), transfers.end(), [t](const auto& p) { return p.get() == t; });
                if (it == transfers.end()) continue;
                std::unique_ptr<Transfer> done = std::move(*it);
                transfers.erase(it);
                curl_multi_remove_handle(multi, done->easy);
                Finish(*done, rc);
            }
            // Sleeps until a socket is ready, a timer of curl's is due or the main thread
            // wakes it with new orders.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    // Sorts a finished transfer into one outcome. The cap is tested first, since curl reports
    // WriteBody's refusal as a plain write error; then come transport errors, HTTP errors and
    // unfollowed redirects. Only a success goes on, through the worker if it needs decoding or
    // parsing, otherwise straight to the results.
    void Finish(Transfer& t, CURLcode rc) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (t.overCap || rc == CURLE_FILESIZE_EXCEEDED) Deliver({t.index, t.gen, Failure(t.url, CapText(t.cap), status)});
        else if (rc != CURLE_OK)
            Deliver({t.index, t.gen, Failure(t.url, t.errorText[0] ? t.errorText : curl_easy_strerror(rc), status)});
        else if (status >= 400) {
            // The server's own words on what went wrong stay with the failure.
            HttpResponse r = Failure(t.url, "HTTP status " + std::to_string(status), status);
            r.body = std::move(t.data);
            Deliver({t.index, t.gen, std::move(r)});
        } else if (t.sends && status >= 300)
            Deliver({t.index, t.gen, Failure(t.url, "HTTP status " + std::to_string(status) + ": a request with a body is not redirected", status)});
        else if (t.get.body == HttpBody::Image || t.get.parse)
            Post(Job{t.index, t.gen, std::move(t.get), t.url, std::move(t.data), {}, status});
        else Deliver({t.index, t.gen, HttpResponse{true, status, {}, std::move(t.data), nullptr}});
    }

    void WorkerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The condition is checked before sleeping, so a job posted while the worker was
                // busy is not missed.
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                // Stopping wins over queued jobs; those are dropped.
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Run works outside the lock, so a slow decode holds up neither the main thread nor
            // the network thread.
            Deliver({job.index, job.gen, Run(job)});
        }
    }

    HttpResponse Run(Job& job) const {
        // A set path marks a content file, whose bytes have yet to be read; a network body arrives
        // already filled in.
        if (!job.file.empty()) {
            std::string why;
            if (!ReadContentFile(job, why)) return Failure(job.name, why);
        }
        HttpResponse r{true, job.status, {}, {}, nullptr};
        if (job.get.body == HttpBody::Text) {
            // Parsing comes before the move on the next line, which empties job.bytes. It runs on
            // the worker thread, so the parse function must not touch main-thread state.
            if (job.get.parse) r.parsed = job.get.parse(job.bytes);
            r.body = std::move(job.bytes);
            return r;
        }
        const int side = options.maxImageSide;
        std::string why;
        std::optional<engine::Image> image = engine::Image::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(job.bytes.data()), job.bytes.size()), side * side, side,
            why);
        if (!image) return Failure(job.name, why, job.status);
        // Shrinking needs both limits above 0; otherwise the picture keeps its decoded size.
        if (job.get.fit.x > 0 && job.get.fit.y > 0) *image = engine::Image::FitWithin(std::move(*image), job.get.fit);
        r.image = std::make_shared<const engine::Image>(std::move(*image));
        return r;
    }

    // Only regular files whose real path stays inside the content folder (no way out
    // through a link), within the cap of the request's kind.
    bool ReadContentFile(Job& job, std::string& why) const {
        std::error_code ec;
        // Resolves links and ".." first, so that the comparison sees where the file really lies.
        const fs::path real = fs::weakly_canonical(job.file, ec);
        // Compares whole path parts, not characters: for the root /data/content, the path
        // /data/content2/a fails at "content2", where a text prefix would have matched.
        const auto [rootEnd, realAt] = std::mismatch(contentRoot.begin(), contentRoot.end(), real.begin(), real.end());
        if (ec || rootEnd != contentRoot.end()) {
            why = "leaves the content folder";
            return false;
        }
        if (!fs::is_regular_file(real, ec)) {
            why = "no such file in the content folder";
            return false;
        }
        const std::size_t cap = job.get.body == HttpBody::Text ? options.textCapBytes : options.imageCapBytes;
        const std::uintmax_t size = fs::file_size(real, ec);
        // The size is checked before the buffer is allocated, so an oversized file costs no
        // memory.
        if (ec || size > cap) {
            why = ec ? "cannot read its size: " + ec.message() : CapText(cap);
            return false;
        }
        std::ifstream in(real, std::ios::binary);
        job.bytes.resize(static_cast<std::size_t>(size));
        // Getting fewer bytes than the measured size, as when the file shrank meanwhile, counts as
        // a failure and not as a short body.
        if (!in.read(job.bytes.data(), static_cast<std::streamsize>(size))) {
            why = "cannot be read";
            return false;
        }
        return true;
    }
};

// Returns null when curl cannot start or cannot make its transfer set; the caller must handle
// that.
std::shared_ptr<CurlHttpClient> CurlHttpClient::Create(CurlHttpOptions options) {
    // curl's global setup runs once per process, on the first call; later calls see the same
    // result.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
        engine::Log::RunNotice(engine::LogLevel::Error,
                               std::string("HTTP: curl cannot start: ") + curl_easy_strerror(global));
        return nullptr;
    }
    // Load the decoders here, on the main thread, before the worker may use them.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    std::error_code ec;
    const fs::path dir = impl->options.contentDir.empty() ? engine::Paths::ContentDir() : impl->options.contentDir;
    impl->contentRoot = fs::weakly_canonical(dir, ec);
    // A path that cannot be resolved is only tidied as text.
    if (ec) impl->contentRoot = dir.lexically_normal();
    impl->multi = curl_multi_init();
    if (!impl->multi) {
        engine::Log::Error("HTTP: curl cannot make a transfer set");
        return nullptr;
    }
    Impl* raw = impl.get();
    // Started last, because both threads read options, contentRoot and multi without a lock. The
    // raw pointer stays valid when impl moves, and ~Impl joins the threads before the object goes
    // away.
    impl->network = std::thread([raw] { raw->NetworkLoop(); });
    impl->worker = std::thread([raw] { raw->WorkerLoop(); });
    return std::shared_ptr<CurlHttpClient>(new CurlHttpClient(std::move(impl)));
}

CurlHttpClient::CurlHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete, as the unique_ptr needs to destroy it.
CurlHttpClient::~CurlHttpClient() = default;

// Checks the cheap things first and puts each refusal into `refused`, so that the caller hears of
// it from Pump, as with any other answer. What passes becomes a worker job (content) or a curl
// transfer (network).
void CurlHttpClient::StartTransfer(std::uint32_t index, std::uint32_t gen, const engine::HttpGet& get) {
    Impl& m = *impl_;
    const engine::HttpTarget target = engine::ResolveHttpAddress(get.url, get.base);
    if (target.kind == engine::HttpTarget::Kind::Invalid) {
        m.refused.push_back({index, gen, HttpResponse{false, 0, target.error, {}, nullptr}});
        return;
    }
    if (std::string problem = engine::HttpRequestProblem(get, target.kind); !problem.empty()) {
        m.refused.push_back({index, gen, Failure(target.where, problem)});
        return;
    }
    if (target.kind == engine::HttpTarget::Kind::Content) {
        // Content files bypass the network thread. Their status is 0, as no server answered.
        m.Post(Job{index, gen, get, target.where, {}, m.contentRoot / target.where, 0});
        return;
    }
    if (ReservedInvalidHost(target.where)) {
        m.refused.push_back({index, gen, Failure(target.where, "the host name is reserved and never resolves")});
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->index = index;
    t->gen = gen;
    t->get = get;
    t->url = target.where;
    t->cap = get.body == HttpBody::Text ? m.options.textCapBytes : m.options.imageCapBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        m.refused.push_back({index, gen, Failure(t->url, "curl cannot make a transfer")});
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    // Only web addresses, for the first request and for redirects alike; curl knows other schemes,
    // local files among them.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty method means GET.
    t->sends = !get.method.empty() && get.method != "GET";
    // A body and its credentials go to the address given and nowhere else.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t->sends ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(m.options.maxRedirects));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, m.options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, m.options.totalTimeoutMs);
    // Lets curl give up early when the server declares too large a length; WriteBody covers the
    // other bodies.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    // Keeps curl from using signals for its timeouts, which do not mix with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "bulwark/" BULWARK_VERSION);
    // From here on curl holds addresses inside *t. Moving the unique_ptr between queues does not
    // move the object, so they stay valid.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (!get.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, get.caFile.c_str());
    bool typed = false;
    for (const auto& [name, value] : get.headers) {
        std::string line = name + ": " + value;
        // The caller's own content type, in any letter case, keeps the JSON default from being
        // added.
        typed = typed || Lower(name) == "content-type";
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->sends) {
        if (!typed) t->headers = curl_slist_append(t->headers, "Content-Type: application/json");
        // Without this curl waits up to a second for a "100 Continue" before a larger body.
        t->headers = curl_slist_append(t->headers, "Expect:");
        // Setting post fields makes the request a POST; for PUT only the method word is replaced.
        // Any other method with a body goes out as POST.
        if (get.method == "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        // The size must be set before the copy: curl then copies exactly that many bytes, zero
        // bytes included, instead of stopping at the first zero.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(get.payload.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, get.payload.c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    // Hands the transfer to the network thread; the main thread must not touch it afterwards.
    m.Order({std::move(t), index});
}

void CurlHttpClient::CancelTransfer(std::uint32_t index) {
    Impl& m = *impl_;
    // A refusal still waiting for Pump has no thread behind it, so it is simply dropped.
    std::erase_if(m.refused, [index](const Result& r) { return r.index == index; });
    // Order takes the mutex itself, so this must come before the lock below; locking it twice in
    // one thread would hang.
    m.Order({nullptr, index});
    // Work of this slot that is queued, running or delivered meanwhile finishes unseen:
    // its generation is stale by then.
    std::lock_guard lock(m.mutex);
    // Saves the worker from decoding something nobody waits for.
    std::erase_if(m.jobs, [index](const Job& j) { return j.index == index; });
}

// Hands out the refusals first, then the delivered results in order until the picture budget is
// used up. Text answers cost nothing, but they wait behind a picture that is held back.
void CurlHttpClient::Pump() {
    Impl& m = *impl_;
    for (Result& r : m.refused) Complete(r.index, r.gen, std::move(r.response));
    m.refused.clear();
    {
        std::lock_guard lock(m.mutex);
        if (m.results.empty()) return;
        // Swapping lets Complete run without the mutex, which StartTransfer and CancelTransfer
        // need.
        m.taken.swap(m.results);
    }
    std::size_t spent = 0, handed = 0, i = 0;
    for (; i < m.taken.size(); ++i) {
        const auto& image = m.taken[i].response.image;
        const std::size_t pixels = image ? static_cast<std::size_t>(image->Width()) * image->Height() : 0;
        // The first picture always passes, or one larger than the budget would block the queue for
        // ever. With a budget of 4000000 pixels, pictures of 3000000 and 2000000 take two pumps.
        if (handed > 0 && pixels > 0 && spent + pixels > m.options.picturePixelsPerPump) break;
        spent += pixels;
        handed += pixels > 0;
        Complete(m.taken[i].index, m.taken[i].gen, std::move(m.taken[i].response));
    }
    if (i < m.taken.size()) {
        // Over this frame's budget: first in line for the next one.
        std::lock_guard lock(m.mutex);
        // Goes in front of whatever the threads delivered meanwhile, which keeps the order of
        // arrival.
        m.results.insert(m.results.begin(), std::make_move_iterator(m.taken.begin() + static_cast<std::ptrdiff_t>(i)),
                         std::make_move_iterator(m.taken.end()));
    }
    // Drops the moved-from entries but keeps the storage for the next swap.
    m.taken.clear();
}

} // namespace bulwark::platform
