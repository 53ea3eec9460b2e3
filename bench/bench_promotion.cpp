// The promotion's pictures arriving: six 1080x1920 PNG screenshots completing in the same
// frame through the desktop HTTP client (read from a content folder, the same path a
// download's bytes take to the decoder), and the frame that first draws them.
//
// - SixPicturesArriving: six decoded pictures waiting at once; the worst frame (Pump and a
//   headless 540x960 frame drawing every picture handed over so far, new ones uploaded)
//   until all six are shown (manual time: that worst frame, in the main thread's CPU
//   time; worst_wall_ms beside it). The client hands over about
//   two such pictures a frame, so "frames" is about 3.
// - DecodeOnMainThread: one such PNG decoded where the frame runs, the reason the
//   client decodes on a worker instead.
// - FirstDrawOfSixPictures: one frame drawing all six new pictures (six uploads): what a
//   frame would cost if the six were handed over together.
#include "engine/Image.h"
#include "platform/CurlHttpClient.h"
#include "platform/SdlRenderBackend.h"

#include <benchmark/benchmark.h>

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
    bulwark::platform::CurlHttpOptions options;
    options.contentDir = pics.root;
    auto http = bulwark::platform::CurlHttpClient::Create(options);
    auto backend = bulwark::platform::SdlRenderBackend::CreateHeadless({540, 960});
    backend->BeginFrame({0, 0, 0, 1});  // the backend's own first-frame set-up is not ours
    backend->EndFrame();
    double frames = 0, firstPumpPictures = 0, worstWall = 0;
    for (auto _ : state) {
        std::vector<HttpRequest> requests;
        for (const std::string& name : pics.names) requests.push_back(http->Get({name, "promotion/feed.xml", HttpBody::Image}));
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
BENCHMARK(SixPicturesArriving)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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

} // namespace

BENCHMARK_MAIN();
