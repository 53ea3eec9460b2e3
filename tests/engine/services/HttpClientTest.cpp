// The HTTP interface: addresses, handles, routines waiting on requests.
#include "engine/Image.h"
#include "engine/World.h"
#include "engine/services/HttpClient.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

using namespace bulwark::engine;
using bulwark::test::TestWorld;

// A relative address is resolved against the folder of its base: "../sounds/x.wav" under
// "promotion/feed.xml" steps out of "promotion" and gives "sounds/x.wav". One more step up would
// leave the content folder, so "../../etc/passwd" is refused. A relative address under a web base
// is refused too, and the scheme is matched without regard to case.
TEST(HttpAddress, RelativeAddressesStayInsideTheContentFolder) {
    using K = HttpTarget::Kind;
    struct Case {
        const char* url;
        const char* base;
        K kind;
        const char* where;
    } cases[] = {
        {"https://cdn.example/a.png", "", K::Web, "https://cdn.example/a.png"},
        {"HTTP://cdn.example/a.png", "promotion/feed.xml", K::Web, "HTTP://cdn.example/a.png"},
        {"icons/a.png", "promotion/feed.xml", K::Content, "promotion/icons/a.png"},
        {"./a/../b.png", "promotion/feed.xml", K::Content, "promotion/b.png"},
        {"../sounds/x.wav", "promotion/feed.xml", K::Content, "sounds/x.wav"},
        {"../....", "promotion/feed.xml", K::Content, "...."},  // a name of dots is no step up
        {"promotion/feed.xml", "", K::Content, "promotion/feed.xml"},
        {"../../etc/passwd", "promotion/feed.xml", K::Invalid, ""},
        {"../x", "", K::Invalid, ""},
        {"/etc/passwd", "promotion/feed.xml", K::Invalid, ""},
        {"a\\..\\..\\b", "promotion/feed.xml", K::Invalid, ""},
        {"icons/a.png", "https://cdn.example/feed.xml", K::Invalid, ""},
        {"file:///etc/passwd", "", K::Invalid, ""},
        {"ftp://cdn.example/a.png", "", K::Invalid, ""},
        {"javascript:alert(1)", "", K::Invalid, ""},
        {"", "", K::Invalid, ""},
        {"promotion/", "", K::Invalid, ""},
    };
    for (const Case& c : cases) {
        const HttpTarget t = ResolveHttpAddress(c.url, c.base);
        EXPECT_EQ(t.kind, c.kind) << c.url << " under " << c.base << ": " << t.error;
        // A refused address has no place to compare; it must carry an error text instead.
        if (c.kind != K::Invalid) EXPECT_EQ(t.where, c.where) << c.url;
        else EXPECT_FALSE(t.error.empty()) << c.url;
    }
}

namespace {

struct Host : Component {};

// The client and the address are taken by value so that the routine's own frame keeps them across
// the wait. The stage and the response are references, so the caller's variables must outlive the
// routine's last step. The stage reads 1 while the request is pending and 2 once it has been
// answered.
Routine Fetch(std::shared_ptr<HttpClient> http, std::string url, int& stage, HttpResponse& out) {
    HttpRequest request = http->Get({url, {}, HttpBody::Text});
    stage = 1;
    co_await request;
    stage = 2;
    out = request.Response();
}

} // namespace

TEST(HttpClient, ARoutineWaitsForItsRequestAndResumesInThePumpsFrame) {
    TestWorld t;
    auto http = std::make_shared<RecordingHttpClient>();
    t.world.services().http = http;
    auto& host = t.world.CreateObject("h").AddComponent<Host>();
    int stage = 0;
    HttpResponse response;
    host.StartRoutine(Fetch(http, "https://a.example/feed", stage, response));
    // StartRoutine runs the body up to its first wait at once, before any frame.
    EXPECT_EQ(stage, 1);
    t.Frames(3);
    EXPECT_EQ(stage, 1) << "unanswered: still waiting, frames go on";
    http->AnswerText("https://a.example/feed", "hello");
    // The answer alone does not resume the routine; the next world frame delivers it, and the
    // routine finishes within that same frame.
    t.Frames(1);
    EXPECT_EQ(stage, 2);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(http->PendingCount(), 0u);
}

TEST(HttpClient, AStoppedRoutineCancelsItsRequestAndStaleHandlesReadAsFailures) {
    TestWorld t;
    auto http = std::make_shared<RecordingHttpClient>();
    t.world.services().http = http;
    auto& obj = t.world.CreateObject("h");
    auto& host = obj.AddComponent<Host>();
    int stage = 0;
    HttpResponse response;
    host.StartRoutine(Fetch(http, "https://a.example/slow", stage, response));
    EXPECT_EQ(http->PendingCount(), 1u);
    // Deactivating the object stops its routines. The request lives in the routine's frame, so it
    // is cancelled along with it, and the count drops to 0 without a frame being run.
    obj.SetActive(false);
    EXPECT_EQ(http->PendingCount(), 0u);
    EXPECT_EQ(http->cancelled, 1u);

    // A slot freed and reused: the old handle must not see the new request's answer.
    HttpRequest first = http->Get({"https://a.example/1", {}, HttpBody::Text});
    // The handle is moved first so that the cancel and the stale reads below go through a handle
    // that took over the request, not the one Get returned.
    HttpRequest moved = std::move(first);
    moved.Cancel();
    HttpRequest second = http->Get({"https://a.example/2", {}, HttpBody::Text});
    http->AnswerText("https://a.example/2", "two");
    // Pumped by hand, since no world frame runs in this part.
    http->Pump();
    // A cancelled request counts as done, with a failed response and an error text, so code that
    // waits on it is not left hanging.
    EXPECT_TRUE(moved.Done());
    EXPECT_FALSE(moved.Response().ok);
    EXPECT_FALSE(moved.Response().error.empty());
    EXPECT_EQ(second.Response().body, "two");
}
