// The folder order: a folder includes only engine/, common/ and the folders before it
// in kOrder; engine/ includes only itself; platform/ only engine/; only app/ picks
// platform/ implementations; the game's component folders include no SDL, Box2D,
// OpenAL, curl or pugixml header (those stay behind engine/ and platform/). Inside
// content/ its parts keep an order of their own (kContentOrder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder's position is its rank. engine and platform are absent on purpose: OrderIndex gives -1
// for them, and Objection has rules of its own for both.
const std::vector<std::string> kOrder = {"common",   "audio",     "behaviours", "game",    "scenes",
                                         "services", "promotion", "ads",        "content", "app"};

// content/'s parts: the kit and the look, each subsystem's part of the scenes, the
// scenes, then "" (content/ itself: the scene list and the systems, which see every
// scene), then what drives whole games from outside.
const std::vector<std::string> kContentOrder = {"sounds",    "ui",  "audio", "behaviours", "services", "promotion",
                                                "ads",       "game", "menu", "",           "replay",   "autoplay"};

// Gives -1 for a name not in the list, which callers use to tell an unknown folder from the first
// one, at 0.
int IndexIn(const std::vector<std::string>& order, const std::string& folder) {
    auto it = std::find(order.begin(), order.end(), folder);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

int OrderIndex(const std::string& folder) { return IndexIn(kOrder, folder); }

// The part of content/ that a path below content/ lies in ("" for content/ itself).
std::string ContentPart(const std::string& path) {
    // For content/ui/Kit.h the slashes are at 7 and 10, so the two characters from 8 give "ui".
    // content/Scenes.h has no second slash and gives "". Deeper folders count as part of the first
    // one below content/.
    const std::size_t first = path.find('/');
    const std::size_t second = path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(first + 1, second - first - 1);
}

bool IsLibraryHeader(const std::string& path) {
    // Matched at the start of the path. SDL and pugixml have no slash, so that SDL.h and
    // pugixml.hpp match as well as headers in a folder whose name begins that way.
    for (const char* prefix : {"SDL", "AL/", "box2d/", "curl/", "pugixml"})
        if (path.rfind(prefix, 0) == 0) return true;
    return false;
}

// Why `file` (its path from the root) may not include `path` (empty: it may).
std::string Objection(const std::string& file, const std::string& path) {
    const std::string from = file.substr(0, file.find('/'));
    // app is in kOrder but may use the libraries; engine and platform have index -1 and so are not
    // component folders either.
    const bool component = OrderIndex(from) >= 0 && from != "app";
    // Must come before the test for a path without a folder below, which would let SDL.h through.
    if (component && IsLibraryHeader(path)) return "a library header in a component folder";
    const std::string to = path.substr(0, path.find('/'));
    // Settled completely in here, since the own-folder rule further down would allow any include
    // within content/.
    if (from == "content" && to == "content") {
        const std::string part = ContentPart(file), other = ContentPart(path);
        const int at = IndexIn(kContentOrder, part), target = IndexIn(kContentOrder, other);
        // An unlisted part is refused on either side, so a new folder in content/ has to be given
        // a place in kContentOrder first.
        if (at < 0) return "content/" + part + "/ is not in the content order";
        if (target < 0) return "content/" + other + "/ is not in the content order";
        // The same rank is allowed. content/Scene.cpp has part "" at 9: it may include menu/ at 8
        // but not replay/ at 10.
        return target > at ? "a part of content/ after " + (part.empty() ? "content/ itself" : part + "/") : "";
    }
    if (to == path || to == from) return {};  // no folder, or its own
    if (to == "tests" || to == "bench") return "test or benchmark code";
    // Folders outside kOrder have index -1 and pass, which is how engine/ may include
    // box2d/box2d.h.
    if (from == "engine") return to == "platform" || OrderIndex(to) >= 0 ? "engine/ includes only engine/" : "";
    if (from == "platform") return to == "engine" || OrderIndex(to) < 0 ? "" : "platform/ includes only engine/";
    // platform/ has already returned above, so common/ is open to the ordered folders but not to
    // it.
    if (to == "engine" || to == "common") return {};
    if (to == "platform") return from == "app" ? "" : "only app/ picks platform implementations";
    // ads at 7 may include services at 5, while audio at 1 may not include game at 3. An unknown
    // folder is -1, never greater, and passes.
    if (OrderIndex(to) > OrderIndex(from)) return "a folder after " + from;
    return {};
}

// The path of an #include line ("" for any other line). By hand: GCC 12 warns inside
// std::regex at -O2.
std::string IncludedPath(const std::string& line) {
    // Steps over blanks before the #, after it and after the word include. With two blanks before
    // the # and two after, i goes from 2 to 5 and then, past the word and one blank, to 13, the
    // opening quote.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    // Also turns away a macro in place of a path, and longer directives such as include_next,
    // where the next character is an underscore.
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) return {};
    // The closing mark has to match the opening one; a line without it counts as no include.
    const std::size_t end = line.find(line[i] == '<' ? '>' : '"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// Every include against the order below root, as "file:line: include (why)".
std::vector<std::string> CheckFolderOrder(const fs::path& root) {
    std::vector<std::string> folders = kOrder;
    // Both lie outside kOrder and would otherwise go unscanned.
    folders.insert(folders.begin(), {"engine", "platform"});
    std::vector<std::string> found;
    for (const std::string& folder : folders) {
        // Lets a tree with some of the folders be checked, such as the planted one in the test
        // below.
        if (!fs::is_directory(root / folder)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".inl"))
                files.push_back(entry.path());
        }
        // Directory iteration has no fixed order; sorting keeps the report the same from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file);
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                // Counted before any line is skipped, so the number is the line's real place in
                // the file.
                ++number;
                const std::string included = IncludedPath(line);
                if (included.empty()) continue;
                // Relative to root and with forward slashes, because Objection reads the folder
                // from the text before the first slash.
                const std::string relative = fs::relative(file, root).generic_string();
                const std::string why = Objection(relative, included);
                if (!why.empty())
                    found.push_back(relative + ":" + std::to_string(number) + ": " + included + " (" + why + ")");
            }
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

} // namespace

TEST(FolderOrderTest, TheSourceTreeKeepsTheOrder) {
    const std::vector<std::string> found = CheckFolderOrder(BULWARK_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << Joined(found);
}

// Writes the cases into a temporary tree and runs the real scan over it, so reading files, parsing
// lines and judging paths are tested together. Both a missed include and a false alarm fail it.
TEST(FolderOrderTest, PlantedIncludesAgainstTheOrderAreFound) {
    struct Case {
        const char* file;
        const char* line;
        bool against;
    };
    const Case cases[] = {
        {"game/Early.cpp", "#include \"scenes/MenuPanelFlyIn.h\"", true},
        {"game/Early.cpp", "#include \"game/FieldManager.h\"", false},
        {"game/Early.cpp", "#include \"common/Remap.h\"", false},
        {"common/Base.h", "  #  include \"game/ScoreManager.h\"", true},
        {"ads/house/Network.cpp", "#include \"content/Later.h\"", true},
        {"ads/house/Network.cpp", "#include \"behaviours/SizePingPong.h\"", false},
        {"audio/Mixer.cpp", "#include \"game/FieldManager.h\"", true},
        {"behaviours/Spin.cpp", "#include \"audio/SoundOnOff.h\"", false},
        {"behaviours/Spin.cpp", "#include \"scenes/LoadLevel.h\"", true},
        {"ads/house/Network.cpp", "#include \"services/StoreAddress.h\"", false},
        {"content/Scene.cpp", "#include \"ads/SerialDate.h\"", false},
        {"content/Scene.cpp", "#include \"platform/SdlWindow.h\"", true},
        {"content/Scene.cpp", "#include \"content/menu/MainMenuScene.h\"", false},
        {"content/Scene.cpp", "#include \"content/replay/ReplayPlayer.h\"", true},
        {"content/ui/Kit.cpp", "#include \"content/sounds/Synth.h\"", false},
        {"content/ui/Kit.cpp", "#include \"content/ui/Theme.h\"", false},
        {"content/ui/Kit.cpp", "#include \"content/game/Panels.h\"", true},
        {"content/services/Row.cpp", "#include \"content/ui/Kit.h\"", false},
        {"content/services/Row.cpp", "#include \"content/game/Panels.h\"", true},
        {"content/behaviours/Snow.cpp", "#include \"content/menu/MainMenuScene.h\"", true},
        {"content/behaviours/Snow.cpp", "#include \"content/services/Row.h\"", true},
        {"content/game/Scene.cpp", "#include \"content/services/Row.h\"", false},
        {"content/menu/Menu.cpp", "#include \"content/Scenes.h\"", true},
        {"content/replay/Player.cpp", "#include \"content/Systems.h\"", false},
        {"content/replay/Player.cpp", "#include \"content/autoplay/AutoPlayer.h\"", true},
        {"content/extra/New.cpp", "#include \"content/ui/Theme.h\"", true},
        {"content/game/Scene.cpp", "#include \"content/extra/New.h\"", true},
        {"scenes/Flow.cpp", "#include \"tests/TestWorld.h\"", true},
        {"audio/Mixer.cpp", "#include <SDL.h>", true},
        {"audio/Mixer.cpp", "#include <AL/al.h>", true},
        {"game/Body.cpp", "#include <box2d/box2d.h>", true},
        {"promotion/Feed.cpp", "#include <pugixml.hpp>", true},
        {"services/Http.cpp", "#include <curl/curl.h>", true},
        {"services/Http.cpp", "#include <vector>", false},
        {"engine/World.h", "#include \"game/GameStateManager.h\"", true},
        {"engine/Image.cpp", "#include \"platform/TextCache.h\"", true},
        {"engine/physics/Body.cpp", "#include <box2d/box2d.h>", false},
        {"platform/Window.cpp", "#include \"content/Scenes.h\"", true},
        {"platform/Window.cpp", "#include \"engine/Input.h\"", false},
        {"app/main.cpp", "#include \"platform/SdlWindow.h\"", false},
        {"app/main.cpp", "#include \"content/Scenes.h\"", false},
    };
    // mkdtemp replaces the six X characters in this buffer, so afterwards pattern holds the name
    // of the folder it made.
    std::string pattern = (fs::temp_directory_path() / "bulwark-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    std::set<std::string> want;
    std::map<std::string, int> lines;
    for (const Case& c : cases) {
        fs::create_directories((root / c.file).parent_path());
        // Appends, since several cases share a file and each becomes its next line. The stream is
        // a temporary that closes at the end of the statement, so the text is written before the
        // scan.
        std::ofstream(root / c.file, std::ios::app) << c.line << "\n";
        const int number = ++lines[c.file];
        if (c.against) want.insert(std::string(c.file) + ":" + std::to_string(number));
    }
    std::set<std::string> got;
    // Cuts at the first colon followed by a space, leaving file:line; the colon between those two
    // has no space after it.
    for (const std::string& f : CheckFolderOrder(root)) got.insert(f.substr(0, f.find(": ")));
    EXPECT_EQ(got, want) << Joined(CheckFolderOrder(root));
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup does not fail the test.
    fs::remove_all(root, ec);
}

// Checks the build's list both ways: what it lists must stand in kOrder's order, and folders of
// kOrder that have a build file must be listed.
TEST(FolderOrderTest, TheBuildListsItsFoldersInTheOrder) {
    std::ifstream in(fs::path(BULWARK_SOURCE_DIR) / "CMakeLists.txt");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string opening = "set(BULWARK_FOLDERS";
    const std::size_t begin = text.find(opening);
    ASSERT_NE(begin, std::string::npos);
    // The list ends at the first closing parenthesis after the opening, so an entry or comment
    // inside it must not contain one.
    const std::size_t end = text.find(')', begin);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> listed;
    std::istringstream body(text.substr(begin + opening.size(), end - begin - opening.size()));
    for (std::string word; body >> word;) listed.push_back(word);
    int last = -1;
    for (const std::string& folder : listed) {
        const int at = OrderIndex(folder);
        // Starting from -1, this also fails for a folder unknown to kOrder, and for one listed
        // twice, whose index equals last.
        EXPECT_GT(at, last) << folder << " is out of the order or not in it";
        // Keeps the highest index so far, so one misplaced folder does not lower the bar for those
        // after it: with 1, 0, 2 only the 0 fails.
        last = std::max(last, at);
    }
    for (const std::string& folder : kOrder) {
        // app is exempt from being listed, and a folder without a CMakeLists.txt of its own has
        // nothing to add to the build.
        if (folder == "app" || !fs::exists(fs::path(BULWARK_SOURCE_DIR) / folder / "CMakeLists.txt")) continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), folder), listed.end()) << folder << " is not listed";
    }
}
