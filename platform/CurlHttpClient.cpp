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

struct Transfer {
    CURL* easy = nullptr;
    std::uint32_t index = 0, gen = 0;
    HttpBody body = HttpBody::Text;
    std::string url;
    std::string data;
    std::size_t cap = 0;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Work for the worker: decode bytes that arrived, or read (and maybe decode) a file.
struct Job {
    std::uint32_t index = 0, gen = 0;
    HttpBody body = HttpBody::Text;
    std::string name;   // for error texts
    std::string bytes;  // decode these ...
    fs::path file;      // ... or read this first
    long status = 0;
};

struct Result {
    std::uint32_t index = 0, gen = 0;
    HttpResponse response;
};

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

HttpResponse Failure(const std::string& name, const std::string& why, long status = 0) {
    return HttpResponse{false, status, name + ": " + why, {}, nullptr};
}

// Names under the reserved top-level domain "invalid" never resolve anywhere: refused
// without asking a name server (the default feed address is one).
bool ReservedInvalidHost(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool invalid = false;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        std::string h(host);
        for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!h.empty() && h.back() == '.') h.pop_back();
        invalid = h == "invalid" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".invalid") == 0);
    }
    curl_free(host);
    curl_url_cleanup(u);
    return invalid;
}

} // namespace

struct CurlHttpClient::Impl {
    CurlHttpOptions options;
    fs::path contentRoot;  // canonical
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::vector<Result> refused;  // completed at the next Pump, never inside Get

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Result> results;
    std::vector<Result> taken;  // Pump's side of `results`, kept to reuse its storage
    bool stopping = false;
    std::thread worker;

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        for (auto& t : transfers) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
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

    void WorkerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Result r{job.index, job.gen, Run(job)};
            std::lock_guard lock(mutex);
            results.push_back(std::move(r));
        }
    }

    HttpResponse Run(Job& job) const {
        if (!job.file.empty()) {
            std::string why;
            if (!ReadContentFile(job, why)) return Failure(job.name, why);
        }
        HttpResponse r{true, job.status, {}, {}, nullptr};
        if (job.body == HttpBody::Text) {
            r.body = std::move(job.bytes);
            return r;
        }
        const int side = options.maxImageSide;
        std::string why;
        std::optional<engine::Image> image = engine::Image::Decode(
            std::span(reinterpret_cast<const std::uint8_t*>(job.bytes.data()), job.bytes.size()), side * side, side,
            why);
        if (!image) return Failure(job.name, why, job.status);
        r.image = std::make_shared<const engine::Image>(std::move(*image));
        return r;
    }

    // Only regular files whose real path stays inside the content folder (no way out
    // through a link), within the cap of the request's kind.
    bool ReadContentFile(Job& job, std::string& why) const {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(job.file, ec);
        const auto [rootEnd, realAt] = std::mismatch(contentRoot.begin(), contentRoot.end(), real.begin(), real.end());
        if (ec || rootEnd != contentRoot.end()) {
            why = "leaves the content folder";
            return false;
        }
        if (!fs::is_regular_file(real, ec)) {
            why = "no such file in the content folder";
            return false;
        }
        const std::size_t cap = job.body == HttpBody::Text ? options.textCapBytes : options.imageCapBytes;
        const std::uintmax_t size = fs::file_size(real, ec);
        if (ec || size > cap) {
            why = ec ? "cannot read its size: " + ec.message() : CapText(cap);
            return false;
        }
        std::ifstream in(real, std::ios::binary);
        job.bytes.resize(static_cast<std::size_t>(size));
        if (!in.read(job.bytes.data(), static_cast<std::streamsize>(size))) {
            why = "cannot be read";
            return false;
        }
        return true;
    }

    void Finish(Transfer& t, CURLcode rc, CurlHttpClient& client) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        HttpResponse r;
        if (t.overCap || rc == CURLE_FILESIZE_EXCEEDED) r = Failure(t.url, CapText(t.cap), status);
        else if (rc != CURLE_OK) r = Failure(t.url, t.errorText[0] ? t.errorText : curl_easy_strerror(rc), status);
        else if (status >= 400) r = Failure(t.url, "HTTP status " + std::to_string(status), status);
        else if (t.body == HttpBody::Image) {
            Post(Job{t.index, t.gen, t.body, t.url, std::move(t.data), {}, status});
            return;
        } else r = HttpResponse{true, status, {}, std::move(t.data), nullptr};
        client.Complete(t.index, t.gen, std::move(r));
    }
};

std::shared_ptr<CurlHttpClient> CurlHttpClient::Create(CurlHttpOptions options) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
        engine::Log::Error(std::string("HTTP: curl cannot start: ") + curl_easy_strerror(global));
        return nullptr;
    }
    // Load the decoders here, on the main thread, before the worker may use them.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    std::error_code ec;
    const fs::path dir = impl->options.contentDir.empty() ? engine::Paths::ContentDir() : impl->options.contentDir;
    impl->contentRoot = fs::weakly_canonical(dir, ec);
    if (ec) impl->contentRoot = dir.lexically_normal();
    impl->multi = curl_multi_init();
    if (!impl->multi) {
        engine::Log::Error("HTTP: curl cannot make a transfer set");
        return nullptr;
    }
    impl->transfers.reserve(16);
    Impl* raw = impl.get();
    impl->worker = std::thread([raw] { raw->WorkerLoop(); });
    return std::shared_ptr<CurlHttpClient>(new CurlHttpClient(std::move(impl)));
}

CurlHttpClient::CurlHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::StartTransfer(std::uint32_t index, std::uint32_t gen, const engine::HttpGet& get) {
    Impl& m = *impl_;
    const engine::HttpTarget target = engine::ResolveHttpAddress(get.url, get.base);
    if (target.kind == engine::HttpTarget::Kind::Invalid) {
        m.refused.push_back({index, gen, HttpResponse{false, 0, target.error, {}, nullptr}});
        return;
    }
    if (target.kind == engine::HttpTarget::Kind::Content) {
        m.Post(Job{index, gen, get.body, target.where, {}, m.contentRoot / target.where, 0});
        return;
    }
    if (ReservedInvalidHost(target.where)) {
        m.refused.push_back({index, gen, Failure(target.where, "the host name is reserved and never resolves")});
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->index = index;
    t->gen = gen;
    t->body = get.body;
    t->url = target.where;
    t->cap = get.body == HttpBody::Text ? m.options.textCapBytes : m.options.imageCapBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        m.refused.push_back({index, gen, Failure(t->url, "curl cannot make a transfer")});
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(m.options.maxRedirects));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, m.options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, m.options.totalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "bulwark/" BULWARK_VERSION);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(m.multi, e) != CURLM_OK) {
        curl_easy_cleanup(e);
        m.refused.push_back({index, gen, Failure(t->url, "curl cannot start the transfer")});
        return;
    }
    m.transfers.push_back(std::move(t));
}

void CurlHttpClient::CancelTransfer(std::uint32_t index) {
    Impl& m = *impl_;
    for (auto it = m.transfers.begin(); it != m.transfers.end(); ++it) {
        if ((*it)->index != index) continue;
        curl_multi_remove_handle(m.multi, (*it)->easy);
        curl_easy_cleanup((*it)->easy);
        m.transfers.erase(it);
        break;
    }
    std::erase_if(m.refused, [index](const Result& r) { return r.index == index; });
    // A job of this slot that is queued or running finishes unseen: its generation is stale.
    std::lock_guard lock(m.mutex);
    std::erase_if(m.jobs, [index](const Job& j) { return j.index == index; });
}

void CurlHttpClient::Pump() {
    Impl& m = *impl_;
    if (!m.transfers.empty()) {
        int running = 0;
        curl_multi_perform(m.multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode rc = msg->data.result;
            auto it = std::find_if(m.transfers.begin(), m.transfers.end(), [t](const auto& p) { return p.get() == t; });
            if (it == m.transfers.end()) continue;
            std::unique_ptr<Transfer> done = std::move(*it);
            m.transfers.erase(it);
            curl_multi_remove_handle(m.multi, done->easy);
            m.Finish(*done, rc, *this);
            curl_easy_cleanup(done->easy);
        }
    }
    for (Result& r : m.refused) Complete(r.index, r.gen, std::move(r.response));
    m.refused.clear();
    {
        std::lock_guard lock(m.mutex);
        if (m.results.empty()) return;
        m.taken.swap(m.results);
    }
    std::size_t spent = 0, handed = 0, i = 0;
    for (; i < m.taken.size(); ++i) {
        const auto& image = m.taken[i].response.image;
        const std::size_t pixels = image ? static_cast<std::size_t>(image->Width()) * image->Height() : 0;
        if (handed > 0 && pixels > 0 && spent + pixels > m.options.picturePixelsPerPump) break;
        spent += pixels;
        handed += pixels > 0;
        Complete(m.taken[i].index, m.taken[i].gen, std::move(m.taken[i].response));
    }
    if (i < m.taken.size()) {
        // Over this frame's budget: first in line for the next one.
        std::lock_guard lock(m.mutex);
        m.results.insert(m.results.begin(), std::make_move_iterator(m.taken.begin() + static_cast<std::ptrdiff_t>(i)),
                         std::make_move_iterator(m.taken.end()));
    }
    m.taken.clear();
}

} // namespace bulwark::platform
