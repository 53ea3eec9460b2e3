#pragma once
// The desktop HTTP client: libcurl's multi interface on a network thread of its own,
// so connecting, TLS handshakes and transfers never run on the main thread. Limits of
// engine/services/HttpClient.h, settable here so tests can shorten them.
//
// A second thread, the worker, does what follows a finished download and would not fit
// in a frame: decoding a picture (a 1080x1920 PNG takes tens of milliseconds) and
// scaling it down to its request's box, running a request's parser, reading content-
// folder files. Both threads touch nothing but their own transfers, the bytes they were
// given and the client's queues; Pump() on the main thread only takes finished results.
//
// A new picture costs its first frame a texture upload, so Pump() hands over at most
// picturePixelsPerPump pixels of pictures a frame (always at least one picture); the
// rest follow in the next frames.
#include "engine/services/HttpClient.h"

#include <filesystem>
#include <memory>

namespace bulwark::platform {

struct CurlHttpOptions {
    long connectTimeoutMs = engine::HttpLimits::kConnectTimeoutMs;
    long totalTimeoutMs = engine::HttpLimits::kTotalTimeoutMs;
    std::size_t textCapBytes = engine::HttpLimits::kTextBytes;
    std::size_t imageCapBytes = engine::HttpLimits::kImageBytes;
    int maxRedirects = engine::HttpLimits::kMaxRedirects;
    int maxImageSide = engine::HttpLimits::kMaxImageSide;
    std::filesystem::path contentDir;  // empty: engine::Paths::ContentDir()
    std::size_t picturePixelsPerPump = std::size_t{4} << 20;  // about two 1080x1920 screenshots
};

class CurlHttpClient final : public engine::HttpClient {
public:
    // Null (with a log line) when curl cannot be set up.
    static std::shared_ptr<CurlHttpClient> Create(CurlHttpOptions options = {});
    ~CurlHttpClient() override;

    void Pump() override;

    struct Impl;

protected:
    void StartTransfer(std::uint32_t index, std::uint32_t gen, const engine::HttpGet& get) override;
    void CancelTransfer(std::uint32_t index) override;

private:
    explicit CurlHttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace bulwark::platform
