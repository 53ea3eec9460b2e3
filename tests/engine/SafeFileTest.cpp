// The writers of files placed by the command line or a script (a screenshot, the run's
// sound) against whatever may stand at the place already.
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/SafeFile.h"
#include "engine/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace bulwark::engine {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged through stream buffer iterators. A file that can't be opened gives an
// empty string, so a victim that vanished fails the content check instead of passing unnoticed.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SafeFileTest : ::testing::Test {
    fs::path dir;
    fs::path target, victim;
    void SetUp() override {
        // mkdtemp replaces the X characters in the buffer it is given, so the pattern has to be a
        // writable string and dir is taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "bulwark-safe-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        target = dir / "out";
        victim = dir / "victim";
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before a writer runs.
        std::ofstream(victim) << "the player's own file";
    }
    // remove_all deletes a symbolic link itself and not what it points at, so the link cases clean
    // up like the others.
    void TearDown() override { fs::remove_all(dir); }
    // Names in dir other than the target and the victim (temporary files left behind).
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        // "out.part" is left out because the planted link case creates that entry itself; counting
        // it would fail a writer that rightly ignored it.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != target && e.path() != victim && e.path().filename() != "out.part")
                names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(SafeFileTest, WritersReplaceOnlyRegularFilesAndFollowNoLinks) {
    // Adapters that give both writers one shape: true when the file was written, otherwise false
    // with the reason in why.
    struct Writer {
        const char* name;
        std::function<bool(const fs::path&, std::string& why)> write;
    } writers[] = {
        {"png",
         [](const fs::path& file, std::string& why) {
             LogCapture log;
             const bool ok = Image(4, 4, {1, 0, 0, 1}).SavePNG(file.string());
             // SavePNG returns only a bool, so the reason is taken from the last line logged while
             // the capture was in place.
             if (!log.Lines().empty()) why = log.Lines().back().text;
             return ok;
         }},
        {"wav",
         [](const fs::path& file, std::string& why) {
             WavWriter w;
             if (w.Open(file, 48000, 2)) {
                 const std::vector<float> samples(960, 0.25f);
                 w.Append(samples);
             }
             // Close is called even after a refused Open, and its result is what counts: it must
             // report false then, with the reason still held by error().
             const bool ok = w.Close();
             why = w.error();
             return ok;
         }},
    };
    struct Target {
        const char* what;
        std::function<void(SafeFileTest&)> make;
        const char* refusal;  // null: written
    } targets[] = {
        {"nothing", [](SafeFileTest&) {}, nullptr},
        {"a regular file", [](SafeFileTest& t) { std::ofstream(t.target) << "old"; }, nullptr},
        {"a folder", [](SafeFileTest& t) { fs::create_directory(t.target); }, "it is a folder"},
        {"a link to a file", [](SafeFileTest& t) { fs::create_symlink(t.victim, t.target); }, "symbolic link"},
        {"a link to nowhere", [](SafeFileTest& t) { fs::create_symlink(t.dir / "nowhere", t.target); },
         "symbolic link"},
        {"a named pipe", [](SafeFileTest& t) { ASSERT_EQ(mkfifo(t.target.c_str(), 0600), 0); }, "named pipe"},
        // The temporary name of earlier versions, planted as a link to the player's file.
        {"a planted link beside it", [](SafeFileTest& t) { fs::create_symlink(t.victim, t.target.string() + ".part"); },
         nullptr},
    };
    for (const Writer& w : writers) {
        for (const Target& t : targets) {
            // The fixture's own SetUp runs once per test, but each of the 14 pairs of writer and
            // target needs an untouched folder, so it is rebuilt by hand here.
            TearDown();
            SetUp();
            t.make(*this);
            const std::string what = std::string(w.name) + " over " + t.what;
            // symlink_status looks at the entry itself. Plain status would follow a link and
            // report the type of the victim.
            const auto before = fs::symlink_status(target).type();
            std::string why;
            const bool written = w.write(target, why);
            EXPECT_EQ(written, t.refusal == nullptr) << what << ": " << why;
            if (t.refusal) {
                EXPECT_NE(why.find(t.refusal), std::string::npos) << what << ": " << why;
                EXPECT_EQ(fs::symlink_status(target).type(), before) << what << ": left as it was";
            } else {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << what;
                // The old content is 3 bytes long, so a size above 40 also shows that it was
                // replaced.
                EXPECT_GT(fs::file_size(target), 40u) << what;
            }
            // Writing through either kind of link to the victim, at the target or beside it, would
            // show up here.
            EXPECT_EQ(Read(victim), "the player's own file") << what;
            // Opening a dangling link for writing can create the file it names, so the missing
            // file must still be missing.
            EXPECT_FALSE(fs::exists(dir / "nowhere")) << what;
            EXPECT_EQ(Others(), std::vector<std::string>{}) << what << ": nothing left behind";
        }
    }
    // A device is refused by name, before anything is opened.
    for (const char* device : {"/dev/null", "/dev/full"}) {
        if (!fs::exists(device)) continue;
        EXPECT_NE(SafeFile::CheckTarget(device).find("device"), std::string::npos) << device;
    }
}

} // namespace
} // namespace bulwark::engine
