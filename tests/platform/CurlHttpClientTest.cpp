// The desktop HTTP client against a real server on the loopback interface, and the
// content folder it reads relative addresses from.
#include "engine/Image.h"
#include "platform/CurlHttpClient.h"
#include "tests/platform/HttpTestSupport.h"
#include "tests/platform/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

using namespace bulwark;
using engine::HttpBody;
using engine::HttpResponse;

namespace {

// SavePNG writes to a path, so the bytes take a detour through a temporary file. The process id in
// its name keeps test processes running side by side from sharing it.
std::string PngBytes(int w, int h) {
    const auto file = std::filesystem::temp_directory_path() / ("bulwark-http-" + std::to_string(::getpid()) + ".png");
    engine::Image(w, h, {0.2f, 0.6f, 0.9f, 1}).SavePNG(file.string());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    return bytes;
}

// A PNG whose header claims 100,000 x 100,000 pixels, with nothing behind it.
std::string HugePngHeader() {
    std::string b = PngBytes(2, 2);
    const unsigned char size[8] = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0};
    // In a PNG, width and height follow the 8-byte signature and the header chunk's length and
    // type, so they fill bytes 16 to 23. The chunk's checksum no longer matches after this, so the
    // expected size error depends on the size being checked first.
    b.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    return b;
}

// Drives one request to its end the way a game loop would, pumping about once a millisecond. The
// cap of 20000 pumps, at least 20 seconds, turns a hanging request into a test failure instead of
// an endless loop. A request must not be done when Get returns, so callers can rely on results
// arriving only from Pump.
HttpResponse Fetch(engine::HttpClient& http, const std::string& url, HttpBody body, int* pumps = nullptr) {
    engine::HttpRequest req = http.Get({url, {}, body});
    EXPECT_FALSE(req.Done()) << url << ": never complete inside Get";
    int n = 0;
    while (!req.Done() && n < 20000) {
        http.Pump();
        ++n;
        if (!req.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pumps) *pumps = n;
    EXPECT_TRUE(req.Done()) << url << ": still running after " << n << " pumps";
    return req.Response();
}

platform::CurlHttpOptions ShortTimeout() {
    platform::CurlHttpOptions o;
    o.totalTimeoutMs = 300;  // the server that never answers
    return o;
}

} // namespace

TEST(CurlHttpClient, ServesTextAndDecodesPictures) {
    test::LoopbackServer server({{"/feed.xml", "<zorvane/>"}, {"/icon.png", PngBytes(48, 32)}});
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    const HttpResponse text = Fetch(*http, server.Url("/feed.xml"), HttpBody::Text);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, "<zorvane/>");
    const HttpResponse pic = Fetch(*http, server.Url("/icon.png"), HttpBody::Image);
    ASSERT_TRUE(pic.ok) << pic.error;
    ASSERT_TRUE(pic.image);
    EXPECT_EQ(pic.image->Width(), 48);
    EXPECT_EQ(pic.image->Height(), 32);
    // Five is the most that is followed: /hops/6 fails with a redirect error in the next test.
    EXPECT_EQ(Fetch(*http, server.Url("/hops/5"), HttpBody::Text).body, "arrived") << "five redirects are followed";
}

TEST(CurlHttpClient, HostileAnswersFailWithATextThatSaysWhy) {
    // One byte over the limit, the smallest body that must be refused.
    std::string bigFeed(engine::HttpLimits::kTextBytes + 1, 'x');
    test::LoopbackServer server({{"/big.xml", bigFeed},
                                 {"/not-image.png", "<html>hello</html>"},
                                 {"/huge.png", HugePngHeader()},
                                 {"/big.png", std::string(engine::HttpLimits::kImageBytes + 10, '\x89')}});
    // The 300 ms limit belongs to the client, so it covers every case below and not just /hang.
    auto http = platform::CurlHttpClient::Create(ShortTimeout());
    ASSERT_TRUE(http);
    struct Case {
        const char* path;
        HttpBody body;
        // Only a fragment of the message is matched. For /hang it stops after the first digit,
        // because the measured time can be 300 ms or slightly more.
        const char* errorPart;
    } cases[] = {
        {"/missing", HttpBody::Text, "HTTP status 404"},
        {"/boom", HttpBody::Image, "HTTP status 500"},
        {"/to-file", HttpBody::Text, "file"},
        {"/loop", HttpBody::Text, "redirect"},
        {"/hops/6", HttpBody::Text, "redirect"},
        {"/short", HttpBody::Text, "transfer closed"},
        {"/big.xml", HttpBody::Text, "cap of 1048576 bytes"},
        {"/stream/2000000", HttpBody::Text, "cap of 1048576 bytes"},
        {"/big.png", HttpBody::Image, "cap of 8388608 bytes"},
        {"/hang", HttpBody::Text, "Operation timed out after 3"},
        {"/not-image.png", HttpBody::Image, "not a PNG or JPEG"},
        {"/huge.png", HttpBody::Image, "100000x100000 is above the limit of 4096 pixels a side"},
    };
    for (const Case& c : cases) {
        const HttpResponse r = Fetch(*http, server.Url(c.path), c.body);
        EXPECT_FALSE(r.ok) << c.path;
        // A failed request carries no picture, even when bytes did arrive.
        EXPECT_FALSE(r.image) << c.path;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.path << ": " << r.error;
    }
}

TEST(CurlHttpClient, AServerThatNeverTakesTheConnectionHitsTheConnectTimeout) {
    // A listening socket with a full queue: the kernel drops further connection attempts.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // The port was left at 0, so the kernel picked one at bind; this reads it back for the address
    // used below.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because once the queue is full a blocking connect would hang the test
        // itself. The results are ignored: these sockets only have to take up the queue.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(f);
    }
    platform::CurlHttpOptions o;
    o.connectTimeoutMs = 200;
    // Far above the connect timeout, so a failure after about 200 ms can only come from
    // connecting.
    o.totalTimeoutMs = 20000;
    auto http = platform::CurlHttpClient::Create(o);
    ASSERT_TRUE(http);
    const HttpResponse r =
        Fetch(*http, "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/feed.xml", HttpBody::Text);
    EXPECT_FALSE(r.ok);
    // curl words it in several ways, depending on which of its timers fires first on a busy
    // machine: "Connection timeout after 200 ms", "Connection timed out after 201
    // milliseconds", "Failed to connect ... after 200 ms: Timeout was reached"; never the
    // whole request's "Operation timed out".
    std::string lower = r.error;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find("connect"), std::string::npos) << r.error;
    EXPECT_TRUE(lower.find("timeout") != std::string::npos || lower.find("timed out") != std::string::npos)
        << r.error;
    EXPECT_EQ(lower.find("operation timed out"), std::string::npos) << r.error;
    // The fillers stay open until the request has ended; closing them earlier could free a place
    // in the queue.
    for (int f : fillers) ::close(f);
    ::close(listener);
}

TEST(CurlHttpClient, PostAndPutSendTheirBodyAndHeaders) {
    test::LoopbackServer server;
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    // A replay-sized body with every byte value in it: no cut at a 0, no wait for
    // "100 Continue".
    std::string big(300 * 1024, '\0');
    // 7 shares no factor with 256, so every run of 256 bytes holds each byte value once, zero
    // included.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    struct Case {
        const char* method;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // The server echoes method, content type, authorization and body, one after the other on
        // separate lines. A missing authorization gives an empty line, and the content type is
        // application/json unless the call sets its own.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"POST", R"({"name":"Ann"})", {{"Authorization", "Bearer t0k"}}, "POST\napplication/json\nBearer t0k\n{\"name\":\"Ann\"}"},
        {"PUT", "", {}, "PUT\napplication/json\n\n"},
        {"POST", "a=1", {{"Content-Type", "text/plain"}}, "POST\ntext/plain\n\na=1"},
        {"POST", big, {}, "POST\napplication/json\n\n" + big},
    };
    for (const Case& c : cases) {
        engine::HttpGet call{server.Url("/echo")};
        call.headers = c.headers;
        engine::HttpRequest req = http->Post(std::move(call), c.body, c.method);
        ASSERT_TRUE(test::PumpUntilDone(*http, req)) << c.method;
        ASSERT_TRUE(req.Response().ok) << req.Response().error;
        // Compared inside EXPECT_TRUE so that a mismatch reports the size and does not print 300
        // KB of binary data.
        EXPECT_TRUE(req.Response().body == c.expected) << c.method << " of " << c.body.size() << " bytes";
    }
}

// Covers two kinds of failure. Calls refused by the client end with status 0 and never reach the
// server; calls the server answered with a redirect or an error keep that answer's status.
TEST(CurlHttpClient, SendsThatCannotGoOrAreAnsweredWithAnErrorFail) {
    test::LoopbackServer server;
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    struct Case {
        std::string url;
        std::string method;
        std::string body;
        // An empty name means no extra header. A line break inside a value would end the header
        // line and begin another one, so such a value is refused and not sent in part.
        std::pair<std::string, std::string> header;
        const char* errorPart;
        long status;
    };
    const std::vector<Case> cases = {
        {server.Url("/echo"), "POST", std::string(engine::HttpLimits::kSendBytes + 1, 'x'), {}, "cap of 1048576", 0},
        {server.Url("/echo"), "POST", "{}", {"X-Name", "a\r\nX-Injected: 1"}, "not a single clean line", 0},
        {server.Url("/echo"), "POST", "{}", {"Bad Name", "v"}, "not a single clean line", 0},
        {server.Url("/echo"), "DELETE", "", {}, "not one this client sends", 0},
        {"promotion/feed.xml", "POST", "{}", {}, "content folder", 0},
        // Its body would follow a redirect elsewhere: the redirect is the answer.
        {server.Url("/moved"), "POST", "{}", {}, "not redirected", 307},
        {server.Url("/conflict"), "POST", "{}", {}, "HTTP status 409", 409},
    };
    for (const Case& c : cases) {
        engine::HttpGet call{c.url};
        if (!c.header.first.empty()) call.headers = {c.header};
        // One server serves all cases, so its count is taken anew before each of them.
        const int servedBefore = server.served();
        engine::HttpRequest req = http->Post(std::move(call), c.body, c.method);
        EXPECT_FALSE(req.Done()) << "never complete inside Post";
        ASSERT_TRUE(test::PumpUntilDone(*http, req)) << c.url;
        const HttpResponse& r = req.Response();
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.url << ": " << r.error;
        if (c.status == 0) {
            EXPECT_EQ(server.served(), servedBefore) << c.url << ": refused before it was sent";
        }
    }
    // A failed response still carries the body, so a caller can show the reason next to the
    // status.
    engine::HttpRequest conflict = http->Post({server.Url("/conflict")}, "{}");
    ASSERT_TRUE(test::PumpUntilDone(*http, conflict));
    EXPECT_EQ(conflict.Response().body, R"({"error":"this key was already used for another score"})")
        << "the server's reason stays with the failure";
}

// These addresses could be refused on the spot, but Fetch checks that the request is still open
// when Get returns. Refusals thus reach the caller the same way as network errors.
TEST(CurlHttpClient, RefusedAddressesFailInALaterPump) {
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    // The last: a reserved name, refused without a lookup (no traffic leaves the machine).
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "../../etc/passwd", "/etc/passwd",
                            "https://promotion.bulwark.invalid/feed.xml"}) {
        const HttpResponse r = Fetch(*http, url, HttpBody::Text);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_FALSE(r.error.empty()) << url;
    }
}

TEST(CurlHttpClient, ContentFilesAreReadOnlyInsideTheFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("bulwark-content-" + std::to_string(::getpid()));
    // Clears what an aborted earlier run with the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(root / "promotion");
    std::ofstream(root / "promotion" / "feed.xml") << "<zorvane/>";
    std::ofstream(root / "promotion" / "pic.png", std::ios::binary) << PngBytes(8, 8);
    std::ofstream(root.parent_path() / "bulwark-outside.txt") << "secret";
    // The link's own path lies inside the folder and only its target is outside, so comparing path
    // text is not enough: the link has to be resolved before the check.
    fs::create_symlink(root.parent_path() / "bulwark-outside.txt", root / "promotion" / "link.xml");

    platform::CurlHttpOptions o;
    o.contentDir = root;
    auto http = platform::CurlHttpClient::Create(o);
    ASSERT_TRUE(http);
    auto get = [&](const char* url, HttpBody body) {
        // The second value is the address that relative ones are resolved against: feed.xml next
        // to promotion/feed.xml becomes promotion/feed.xml under the content folder.
        engine::HttpRequest req = http->Get({url, "promotion/feed.xml", body});
        EXPECT_TRUE(test::PumpUntilDone(*http, req));
        return req.Response();
    };
    EXPECT_EQ(get("feed.xml", HttpBody::Text).body, "<zorvane/>");
    EXPECT_EQ(get("pic.png", HttpBody::Image).image->Width(), 8);
    EXPECT_NE(get("link.xml", HttpBody::Text).error.find("leaves the content folder"), std::string::npos);
    EXPECT_NE(get("none.png", HttpBody::Image).error.find("no such file"), std::string::npos);
    EXPECT_NE(get("feed.xml", HttpBody::Image).error.find("not a PNG or JPEG"), std::string::npos);
    fs::remove_all(root);
    // remove_all deletes the link but does not follow it, so the target outside has to be removed
    // separately.
    fs::remove(root.parent_path() / "bulwark-outside.txt");
}

TEST(CurlHttpClient, CancelledRequestsNeverComplete) {
    test::LoopbackServer server({{"/icon.png", PngBytes(16, 16)}});
    auto http = platform::CurlHttpClient::Create(ShortTimeout());
    ASSERT_TRUE(http);
    {
        // The handles keep their requests alive, and destroying them is the cancel. The two are
        // likely to be at different stages by then: one waits for a server that never answers, the
        // other for a picture.
        engine::HttpRequest slow = http->Get({server.Url("/hang"), {}, HttpBody::Text});
        engine::HttpRequest pic = http->Get({server.Url("/icon.png"), {}, HttpBody::Image});
        http->Pump();
    }  // both dropped mid-flight
    // No pump runs between the drop and this check, so cancelling takes effect at once.
    EXPECT_EQ(http->PendingCount(), 0u);
    const HttpResponse after = Fetch(*http, server.Url("/icon.png"), HttpBody::Image);
    EXPECT_TRUE(after.ok) << "the client goes on after cancels: " << after.error;
}

TEST(CurlHttpClient, PicturesAreHandedOverWithinAPixelBudgetAFrame) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("bulwark-budget-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "a.png", std::ios::binary) << PngBytes(10, 10);
    std::ofstream(root / "t.txt") << "text";
    platform::CurlHttpOptions o;
    o.contentDir = root;
    // Each picture has 100 pixels; a second one in the same pump would make 200, over the budget
    // of 150.
    o.picturePixelsPerPump = 150;  // one 10 x 10 picture a frame
    auto http = platform::CurlHttpClient::Create(o);
    ASSERT_TRUE(http);
    std::vector<engine::HttpRequest> pics;
    for (int i = 0; i < 4; ++i) pics.push_back(http->Get({"a.png", "", HttpBody::Image}));
    engine::HttpRequest text = http->Get({"t.txt", "", HttpBody::Text});
    // With every picture ready before the first pump, only the budget can spread them out. Without
    // the wait, slow decoding could have the same effect and hide a missing budget.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the worker has all five done
    std::size_t done = 0;
    for (int pump = 0; pump < 2000 && done < pics.size(); ++pump) {
        http->Pump();
        std::size_t now = 0;
        // Done is added as 0 or 1, so this counts the finished pictures.
        for (const auto& p : pics) now += p.Done();
        EXPECT_LE(now, done + 1) << "at most one picture a frame";
        done = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(done, pics.size());
    // The text was queued behind all four pictures and must have arrived by the time the last one
    // does.
    EXPECT_TRUE(text.Done());
    for (const auto& p : pics) EXPECT_TRUE(p.Response().ok) << p.Response().error;
    fs::remove_all(root);
}

// A TLS handshake cost a 100 ms frame: connecting and transfers ran inside the main
// thread's pump. They run on the client's own thread now, pump or no pump.
TEST(CurlHttpClient, ATransferRunsToItsEndWithoutAPump) {
    test::LoopbackServer server(std::map<std::string, std::string>{{"/feed.xml", "<zorvane/>"}});
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    engine::HttpRequest req = http->Get({server.Url("/feed.xml")});
    // Watches the server's own count and never pumps, so only the client's thread can have moved
    // the transfer along. The loop gives up after at least 5 seconds.
    for (int i = 0; i < 5000 && server.served() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(server.served(), 1) << "answered before the first pump";
    EXPECT_FALSE(req.Done()) << "results still arrive only in a pump";
    ASSERT_TRUE(test::PumpUntilDone(*http, req));
    EXPECT_EQ(req.Response().body, "<zorvane/>");
}

// What follows a download (reading a feed, scaling a picture down) happens off the main
// thread; the main thread takes the result.
TEST(CurlHttpClient, ParsersAndScalingRunOffTheMainThread) {
    test::LoopbackServer server({{"/feed.xml", "<zorvane/>"}, {"/shot.png", PngBytes(400, 200)}});
    auto http = platform::CurlHttpClient::Create();
    ASSERT_TRUE(http);
    // A parser returns its result as an HttpParsed, and the caller casts it back to the type it
    // knows. onMain starts as true, so the test fails unless the parser really ran and cleared it.
    struct Length final : engine::HttpParsed {
        std::size_t bytes = 0;
        bool onMain = true;
    };
    // Taken here and captured by value, because get_id inside the parser names whichever thread
    // runs it.
    const std::thread::id main = std::this_thread::get_id();
    // The parser gets a view of the body and copies out only what it needs, here the length.
    engine::HttpRequest text = http->Get({server.Url("/feed.xml"), {}, HttpBody::Text, {0, 0}, [main](std::string_view body) {
                                              auto l = std::make_shared<Length>();
                                              l->bytes = body.size();
                                              l->onMain = std::this_thread::get_id() == main;
                                              return l;
                                          }});
    ASSERT_TRUE(test::PumpUntilDone(*http, text));
    const auto* parsed = dynamic_cast<const Length*>(text.Response().parsed.get());
    ASSERT_NE(parsed, nullptr) << text.Response().error;
    EXPECT_EQ(parsed->bytes, 10u);
    EXPECT_FALSE(parsed->onMain);
    EXPECT_EQ(text.Response().body, "<zorvane/>") << "the body stays";

    struct Case {
        engine::IVec2 fit, size;
    } cases[] = {{{0, 0}, {400, 200}}, {{100, 100}, {100, 50}}, {{1000, 1000}, {400, 200}}, {{400, 40}, {80, 40}}};
    // Pictures shrink by the smaller of the two ratios and keep their shape. 400x200 into 100x100
    // gives min(0.25, 0.5) = 0.25, so 100x50; into 400x40 it gives min(1, 0.2) = 0.2, so 80x40. A
    // larger box does not enlarge, and a box of 0x0 means no scaling.
    for (const Case& c : cases) {
        engine::HttpRequest pic = http->Get({server.Url("/shot.png"), {}, HttpBody::Image, c.fit});
        ASSERT_TRUE(test::PumpUntilDone(*http, pic));
        ASSERT_TRUE(pic.Response().image) << pic.Response().error;
        EXPECT_EQ(pic.Response().image->Width(), c.size.x) << c.fit.x << "x" << c.fit.y;
        EXPECT_EQ(pic.Response().image->Height(), c.size.y) << c.fit.x << "x" << c.fit.y;
    }
}
