// The public page as a browser shows it: headless Chromium reads the table and the
// player's place from a page that carries no script and whose policy forbids any
// (default-src 'none'), and screenshots at phone and desktop sizes land in
// the build folder (screenshots/) for a person to look at.
#include "BoardStack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace bulwark::board::test {
namespace {

using BoardPageBrowserTest = SharedRedisTest;

// Runs headless Chromium on `url` with a fresh profile; stdout goes to `out`.
bool Chromium(const TempDir& dir, const std::string& url, const std::vector<std::string>& extra,
              const std::filesystem::path& out) {
    static int run = 0;
    std::vector<std::string> argv = {"chromium", "--headless", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                     "--user-data-dir=" + (dir.Path() / ("profile" + std::to_string(run++))).string()};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(url);
    ChildProcess browser;
    browser.Start(argv, out);
    const bool ended = WaitFor([&] { return !browser.Running(); }, std::chrono::seconds(90));
    if (!ended) browser.Kill(9);
    return ended;
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(BoardPageBrowserTest, ReadsWithoutScriptOnPhoneAndDesktop) {
    if (system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    BoardStack s(redis_->Address(), BoardStack::Defaults(), 2);
    const std::vector<std::pair<std::string, long long>> players = {
        {"Ann", 98120}, {"Zoë the Unbreakable", 87455}, {"<script>alert(1)", 66010},
        {"日本の砦", 54300}, {"Bob", 43210}, {"WWWWWWWWWWWWWWWWWWWWWWWW", 120}};
    std::string annId;
    for (const auto& [name, score] : players) {
        const auto p = s.NewPlayer(name);
        if (name == "Zoë the Unbreakable") annId = p.id;
        ASSERT_EQ(s.Submit(p, "main", score, "k").status, 202);
    }
    ASSERT_TRUE(WaitFor([&] {
        return Call(s.client, "GET", "/v1/boards/main/top").body["entries"].size() == players.size();
    }));

    TempDir dir;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.listener.Port()) + "/boards/main?player=" + annId;
    ASSERT_TRUE(Chromium(dir, url, {"--dump-dom"}, dir.Path() / "dom.html"));
    const std::string dom = Read(dir.Path() / "dom.html");
    EXPECT_NE(dom.find("is <strong>#2</strong> with 87455."), std::string::npos) << dom;
    EXPECT_NE(dom.find("日本の砦"), std::string::npos);
    // The hostile name is text in a cell, not an element.
    EXPECT_NE(dom.find("&lt;script&gt;alert(1)"), std::string::npos);
    EXPECT_EQ(dom.find("<script>"), std::string::npos);

    const std::filesystem::path shots = std::filesystem::path(BULWARK_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    for (const auto& [name, size] : {std::pair{"board-page-phone.png", "412,915"}, {"board-page-desktop.png", "1280,800"}}) {
        const auto file = shots / name;
        std::filesystem::remove(file);
        ASSERT_TRUE(Chromium(dir, url, {"--hide-scrollbars", std::string("--window-size=") + size,
                                        "--screenshot=" + file.string()},
                             dir.Path() / "shot.log"));
        const std::string png = Read(file);
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
    }
}

}  // namespace
}  // namespace bulwark::board::test
