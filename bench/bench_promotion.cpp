// The promotion's pictures arriving: six 1080x1920 PNG screenshots completing in the same
// frame through the desktop HTTP client (read from a content folder, the same path a
// download's bytes take to the decoder), and the frame that first draws them.
//
// - SixPicturesArriving: six decoded pictures waiting at once; the worst frame (Pump and a
//   headless 540x960 frame drawing every picture handed over so far, new ones uploaded)
//   until all six are shown (manual time: that worst frame, in the main thread's CPU
//   time; worst_wall_ms beside it). /0 asks for them as decoded, as the promotion once
//   did; /1 at the largest size the promotion shows them on that screen, as it does now.
// - DecodeOnMainThread: one such PNG decoded where the frame runs, the reason the
//   client decodes on a worker instead.
// - FirstDrawOfSixPictures: one frame drawing all six new pictures (six uploads): what a
//   frame would cost if the six were handed over together.
#include "content/ads/AdsContent.h"
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "platform/CurlHttpClient.h"
#include "platform/SdlRenderBackend.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/CrossPromotionListCreator.h"
#include "promotion/PromotionCache.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bulwark::engine::HttpBody;
using bulwark::engine::HttpRequest;
using bulwark::engine::Image;
using Clock = std::chrono::steady_clock;

// This thread's CPU time: on a shared machine a frame's wall time also counts the
// moments the thread was not running at all.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A screenshot-like picture: gradients, bands and a little grain, so it compresses like one.
Image Screenshot(int seed) {
    Image img(1080, 1920);
    std::uint32_t s = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            s = s * 1664525u + 1013904223u;
            const int grain = static_cast<int>((s >> 24) & 7);
            const bool band = ((y / 96) + seed) % 5 == 0;
            img.SetPixel(x, y, {static_cast<std::uint8_t>((x * 255 / 1080 + grain + seed * 30) & 255),
                                static_cast<std::uint8_t>(band ? 230 : (y * 255 / 1920 + grain) & 255),
                                static_cast<std::uint8_t>((120 + seed * 20 + grain) & 255), 255});
        }
    return img;
}

struct Pictures {
    fs::path root;
    std::vector<std::string> names;
    Pictures() {
        root = fs::temp_directory_path() / ("bulwark-bench-promotion-" + std::to_string(::getpid()));
        fs::create_directories(root / "promotion");
        for (int i = 0; i < 6; ++i) {
            names.push_back("shot" + std::to_string(i) + ".png");
            Screenshot(i).SavePNG((root / "promotion" / names.back()).string());
        }
    }
    ~Pictures() { fs::remove_all(root); }
    std::vector<std::uint8_t> Bytes(int i) const {
        std::ifstream in(root / "promotion" / names[static_cast<std::size_t>(i)], std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

const Pictures& Shared() {
    static const Pictures p;
    return p;
}

void SixPicturesArriving(benchmark::State& state) {
    const Pictures& pics = Shared();
    // A 540x960 window shows the reference canvas at half its size.
    const bulwark::engine::Vec2 shown = bulwark::PromotionCache::ShownBox(bulwark::PromotionCache::Kind::Portrait) * 0.5f;
    const bulwark::engine::IVec2 fit =
        state.range(0) ? bulwark::engine::IVec2{static_cast<int>(shown.x), static_cast<int>(shown.y)} : bulwark::engine::IVec2{0, 0};
    bulwark::platform::CurlHttpOptions options;
    options.contentDir = pics.root;
    auto http = bulwark::platform::CurlHttpClient::Create(options);
    auto backend = bulwark::platform::SdlRenderBackend::CreateHeadless({540, 960});
    backend->BeginFrame({0, 0, 0, 1});  // the backend's own first-frame set-up is not ours
    backend->EndFrame();
    double frames = 0, firstPumpPictures = 0, worstWall = 0;
    for (auto _ : state) {
        std::vector<HttpRequest> requests;
        for (const std::string& name : pics.names)
            requests.push_back(http->Get({name, "promotion/feed.xml", HttpBody::Image, fit}));
        // Long enough for the worker to have decoded all six: they are all waiting at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        std::vector<const Image*> shown;
        double worst = 0;
        for (int frame = 0; shown.size() < requests.size() && frame < 10000; ++frame) {
            const auto t0 = Clock::now();
            const double c0 = ThreadSeconds();
            http->Pump();
            shown.clear();
            for (const HttpRequest& r : requests)
                if (r.Done() && r.Response().image) shown.push_back(r.Response().image.get());
            backend->BeginFrame({0, 0, 0, 1});
            for (std::size_t i = 0; i < shown.size(); ++i)
                backend->DrawImage(*shown[i], {20.0f + 85 * i, 300, 80, 142}, {1, 1, 1, 1});
            backend->EndFrame();
            worst = std::max(worst, ThreadSeconds() - c0);
            worstWall = std::max(worstWall, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (frame == 0) firstPumpPictures += static_cast<double>(shown.size());
            frames += 1;
            if (shown.size() < requests.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const HttpRequest& r : requests)
            if (!r.Response().ok) state.SkipWithError(r.Response().error.c_str());
        state.SetIterationTime(worst);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frames"] = benchmark::Counter(frames / n);
    state.counters["first_frame_pictures"] = benchmark::Counter(firstPumpPictures / n);
    state.counters["worst_wall_ms"] = benchmark::Counter(worstWall);
}
BENCHMARK(SixPicturesArriving)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void DecodeOnMainThread(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = Shared().Bytes(0);
    for (auto _ : state) {
        std::string why;
        auto img = Image::Decode(bytes, 4096 * 4096, 4096, why);
        benchmark::DoNotOptimize(img);
    }
    state.counters["png_kib"] = benchmark::Counter(static_cast<double>(bytes.size()) / 1024.0);
}
BENCHMARK(DecodeOnMainThread)->Unit(benchmark::kMillisecond);

void FirstDrawOfSixPictures(benchmark::State& state) {
    auto backend = bulwark::platform::SdlRenderBackend::CreateHeadless({540, 960});
    std::vector<Image> decoded;
    for (int i = 0; i < 6; ++i) {
        std::string why;
        decoded.push_back(*Image::Decode(Shared().Bytes(i), 4096 * 4096, 4096, why));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Image> fresh = decoded;  // new versions: every one is uploaded again
        state.ResumeTiming();
        backend->BeginFrame({0, 0, 0, 1});
        for (int i = 0; i < 6; ++i)
            backend->DrawImage(fresh[static_cast<std::size_t>(i)], {20.0f + 85 * i, 300, 80, 142}, {1, 1, 1, 1});
        backend->EndFrame();
    }
}
BENCHMARK(FirstDrawOfSixPictures)->Unit(benchmark::kMillisecond);


// --- the menu against hostile feeds on a loopback server ---------------------------------
//
// MenuWithHostileFeed: the real main menu, headless at 540x960, with the desktop HTTP
// client, the house ads and the list opened, its feed served by a loopback server:
// - pictures4096: three games whose nine pictures are each 4096x4096 (small PNGs);
// - entries20000: 20,000 games (about 900 KB): 2,000 with an icon each, 18,000 copies
//   of them without one.
// Frames at 60 a second for `seconds` of wall time. Manual time: the worst frame's
// main-thread CPU; beside it worst_wall_ms, peak_rss_mb (the process's peak from the
// start of the run), items (list items made) and requests (answered by the server).

// A flat-colour picture written row by row: the bench itself never holds its pixels.
std::string FlatPng(int side, std::uint8_t shade) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(side) * 3, shade);
    for (int y = 0; y < side; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

double PeakRssMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

class FeedServer {
public:
    explicit FeedServer(bool huge) {
        big_ = FlatPng(4096, 90);
        small_ = FlatPng(64, 160);
        server_.Get("/feed.xml", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(feed_, "application/xml");
        });
        server_.Get(R"(/pic/(.+))", [this, huge](const httplib::Request&, httplib::Response& res) {
            ++pictures_;
            res.set_content(huge ? big_ : small_, "image/png");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/pic/";
        feed_ = "<zorvane>";
        if (huge) {
            for (int i = 0; i < 3; ++i) {
                const std::string id = "com.bench.game" + std::to_string(i);
                feed_ += "<game><a>" + id + "</a><b>S</b><c>Game " + std::to_string(i) + "</c><d>" + base + id +
                         "/i.png</d><e><u>" + base + id + "/p.png</u></e><f><u>" + base + id + "/l.png</u></f></game>";
            }
        } else {
            // Under the 1 MiB cap as the hostile one was: 2,000 games with an icon, then
            // 18,000 copies of them without one.
            for (int i = 0; i < 20'000; ++i) {
                const std::string id = "g" + std::to_string(i % 2000);
                feed_ += i < 2000 ? "<game><a>" + id + "</a><b/><c>" + id + "</c><d>" + base + id + "</d><e/><f/></game>"
                                  : "<game><a>" + id + "</a><b/><c/><d/><e/><f/></game>";
            }
        }
        feed_ += "</zorvane>";
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FeedServer() {
        server_.stop();
        thread_.join();
    }
    std::string FeedUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed.xml"; }
    int pictures() const { return pictures_; }
    std::size_t feedBytes() const { return feed_.size(); }

private:
    httplib::Server server_;
    std::thread thread_;
    std::string feed_, big_, small_;
    std::atomic<int> pictures_{0};
    int port_ = 0;
};

void MenuWithHostileFeed(benchmark::State& state) {
    const bool huge = state.range(0) == 0;
    const double seconds = 20;
    for (auto _ : state) {
        FeedServer server(huge);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
        double worstCpu = 0, worstWall = 0, frames = 0, items = 0;
        {
            bulwark::engine::LogCapture quiet;  // the feed's hostility is logged, not shown
            auto backend = bulwark::platform::SdlRenderBackend::CreateHeadless({540, 960});
            bulwark::engine::World world;
            bulwark::engine::RunConfig config;
            config.promotionFeed = server.FeedUrl();
            world.Configure(config);
            world.services().http = bulwark::platform::CurlHttpClient::Create();
            bulwark::content::InstallSystems(world, backend.get(), bulwark::engine::AudioMode::None);
            bulwark::content::InstallHouseAds(world);
            bulwark::content::RegisterScenes(world);
            world.LoadSceneNow(bulwark::content::kMainMenuScene);
            bool opened = false;
            const auto start = Clock::now();
            for (auto next = start; Clock::now() - start < std::chrono::duration<double>(seconds); ++frames) {
                const auto t0 = Clock::now();
                const double c0 = ThreadSeconds();
                world.Frame(1.0f / 60);
                worstCpu = std::max(worstCpu, ThreadSeconds() - c0);
                worstWall = std::max(worstWall, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!opened) {
                    // Opens the list as a player would, once the menu stands.
                    if (auto* o = world.Find("MoreGamesButton"))
                        if (auto* b = o->GetComponent<bulwark::engine::Button>()) b->Click(), opened = true;
                }
                next += std::chrono::microseconds(16'667);
                std::this_thread::sleep_until(next);
            }
            if (auto* list = world.FindObjectOfType<bulwark::CrossPromotionListCreator>())
                items = static_cast<double>(list->gameContentItems.size());
        }
        state.SetIterationTime(worstCpu);
        state.counters["worst_wall_ms"] = benchmark::Counter(worstWall);
        state.counters["peak_rss_mb"] = benchmark::Counter(PeakRssMb());
        state.counters["frames"] = benchmark::Counter(frames);
        state.counters["items"] = benchmark::Counter(items);
        state.counters["picture_requests"] = benchmark::Counter(server.pictures());
        state.counters["feed_kb"] = benchmark::Counter(static_cast<double>(server.feedBytes()) / 1024.0);
    }
    state.SetLabel(huge ? "pictures4096" : "entries20000");
}
BENCHMARK(MenuWithHostileFeed)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
