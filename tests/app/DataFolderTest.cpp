// The real game on a data folder it cannot write: read-only, or on a full disk. It must
// play on with a clear message and lose nothing that was already kept. The folders are
// small tmpfs mounts where the test may make them (root); otherwise the cases are skipped.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the command could not be started, so it never passes for a clean exit of 0.
    int status = -1;
    std::string out, err;
};

// Runs two games to the end and gathers both streams: stdout comes through the pipe, stderr
// through a file, so each can be searched alone. That file lies outside the data folder, or a full
// or read-only folder would lose the very messages the test looks for.
Outcome Play(const fs::path& data) {
    const fs::path err = fs::temp_directory_path() / ("bulwark-df-err-" + std::to_string(getpid()));
    const std::string cmd = std::string(BULWARK_EXE) + " --headless --autoplay --games 2 --seed 1 --sign-in --data-dir '" +
                            data.string() + "' 2>'" + err.string() + "'";
    Outcome r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
        const int raw = pclose(p);
        // A death by signal becomes 128 plus its number, as shells give it: signal 11 reads as
        // 139.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    std::ifstream in(err);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(err);
    return r;
}

std::string Highscore(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string value = "<none>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Highscore'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// A tmpfs of its own, unmounted at the end.
class Mount {
public:
    Mount(const std::string& name, const char* options) : dir_(fs::temp_directory_path() / name) {
        fs::create_directories(dir_);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~Mount() {
        // The mount goes first, since a directory still mounted on cannot be removed. MNT_DETACH
        // works even while something holds a file open there.
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return mounted_; }
    const fs::path& dir() const { return dir_; }
    // MS_RDONLY makes the mount read-only; 0 makes it writable again, with its files kept.
    void Remount(unsigned long flags) { mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | flags, nullptr); }

private:
    fs::path dir_;
    bool mounted_ = false;
};

void Fill(const fs::path& dir) {
    std::ofstream f(dir / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    // Ends only when a write fails for lack of space, so dir must be a small mount: 2 MB takes at
    // most 512 of these blocks.
    while (f.write(block.data(), block.size())) {}
}

} // namespace

TEST(DataFolder, AnUnwritableFolderPlaysOnSaysWhyAndKeepsWhatWasThere) {
    struct Case {
        const char* what;
        const char* says;  // in the terminal's messages
        void (*breakIt)(Mount&);
    } cases[] = {
        {"read-only", "Read-only", [](Mount& m) { m.Remount(MS_RDONLY); }},
        {"full disk", "full", [](Mount& m) { Fill(m.dir()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mount m("bulwark-df-" + std::string(c.what[0] == 'r' ? "ro" : "full") + "-" + std::to_string(getpid()),
                "size=2m");
        if (!m.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << c.what << " not tried";
        const Outcome first = Play(m.dir());
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string kept = Highscore(m.dir() / "preferences.sqlite");
        // Without this, two failed reads would compare equal below and the case would pass with
        // nothing kept.
        ASSERT_NE(kept, "<none>") << "the first run kept a highscore";

        c.breakIt(m);
        const Outcome second = Play(m.dir());
        EXPECT_EQ(second.status, 0) << "the game plays on";
        EXPECT_NE(second.out.find("game 2:"), std::string::npos) << second.out;
        EXPECT_NE(second.err.find(c.says), std::string::npos) << "a message says what is wrong:\n" << second.err;
        // Writable again, so that the filler can go; in the read-only case there is none and
        // remove does nothing.
        m.Remount(0);
        fs::remove(m.dir() / "filler");
        EXPECT_EQ(Highscore(m.dir() / "preferences.sqlite"), kept) << "what was kept is still there";
    }
}
