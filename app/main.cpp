// bulwark: the command line, then named steps: configure the process, open the output,
// install the services, run the loop.
#include "app/InputScript.h"
#include "app/Options.h"
#include "content/ads/AdsContent.h"
#include "content/autoplay/AutoPlayer.h"
#include "content/autoplay/AutoplayPool.h"
#include "content/game/GameScene.h"
#include "content/replay/ReplayArchive.h"
#include "content/replay/ReplayPlayer.h"
#include "content/replay/ReplayRecorder.h"
#include "content/replay/ReplayVerifier.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "content/sounds/GameSounds.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/RenderBackend.h"
#include "engine/RunConfig.h"
#include "engine/SafeFile.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "engine/services/Clock.h"
#include "engine/services/GameService.h"
#include "engine/services/HttpClient.h"
#include "game/GameStateManager.h"
#include "services/InGameShareSheet.h"
#include "services/LocalGameService.h"
#include "services/OnlineGameService.h"
#include "services/SocialManager.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "platform/AlsaQuiet.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/XdgDesktopShare.h"
#include "platform/FramePacer.h"
#include "platform/JsonLinesAnalytics.h"
#include "platform/ProcessSpawner.h"
#include "platform/CurlHttpClient.h"
#include "platform/SdlRenderBackend.h"
#include "platform/SdlWindow.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iostream>
#include <span>
#include <thread>
#include <string>
#include <utility>
#include <vector>

using namespace bulwark;
using engine::Log;

namespace {

constexpr engine::IVec2 kDefaultSize{540, 960};
constexpr float kHeadlessFrame = 1.0f / 60.0f;

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The size the window had when the game last closed; anything odd reads as the default.
engine::IVec2 RememberedSize(engine::PreferenceStore& prefs) {
    const int w = prefs.GetInt("WindowWidth", kDefaultSize.x);
    const int h = prefs.GetInt("WindowHeight", kDefaultSize.y);
    if (w < 160 || h < 160 || w > engine::RenderBackend::kMaxSide || h > engine::RenderBackend::kMaxSide)
        return kDefaultSize;
    return {w, h};
}

bool FindWidget(engine::World& world, const std::string& name, engine::Vec2& centre) {
    engine::GameObject* o = world.Find(name);
    if (!o) return false;
    auto* rect = o->GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::RectF r = rect->ScreenRect();
    centre = {r.x + r.w / 2, r.y + r.h / 2};
    return true;
}

// --replay FILE --verify: one headless playback at full speed that touches nothing of the
// player's. Its exit code (0 verified, 1 not, 2 not a replay) and what it says: the
// verdict, or for 2 why the file is not one.
std::pair<int, std::string> VerifyReplayFile(const std::string& file) {
    const ReplayReading reading = content::ReplayArchive::Read(file);
    if (!reading.ok) return {2, reading.error};
    const content::ReplayVerdict v = content::VerifyReplay(reading.replay);
    if (v.ok) return {0, "replay verified: score " + std::to_string(v.score) + " in " + std::to_string(v.frames) + " frames"};
    return {1, "replay does not verify: " + v.reason + " (score " + std::to_string(v.score) + ", recorded " +
                   std::to_string(v.recordedScore) + ")"};
}

int VerifyOneReplay(const std::string& file) {
    const auto [code, said] = VerifyReplayFile(file);
    if (code == 2) std::fprintf(stderr, "bulwark: %s\n", said.c_str());
    else std::printf("%s\n", said.c_str());
    return code;
}

// --verify-stdin: the board's verifier keeps one game running rather than starting one
// for each replay, which took longer than most replays play. Each replay has a World
// of its own, so none can change how the next one plays.
int VerifyReplaysFromStdin() {
    std::string file;
    while (std::getline(std::cin, file)) {
        const auto [code, said] = VerifyReplayFile(file);
        std::printf("%s%s\n", code == 2 ? "replay cannot be read: " : "", said.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// Files the run writes where the command line says replace only regular files: said
// before the run, not after it. False when one is not.
bool OutputTargetsWritable(const app::Options& opt) {
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"--screenshot", opt.screenshot},
                                       {"--audio-out", opt.audioOut},
                                       {"--stats-out", opt.statsOut}}) {
        if (file.empty()) continue;
        if (const std::string why = engine::SafeFile::CheckTarget(file); !why.empty()) {
            std::fprintf(stderr, "bulwark: %s %s: %s; only a regular file is replaced\n", option, file.c_str(),
                         why.c_str());
            return false;
        }
    }
    return true;
}

// The process, before any World starts: the data folder's root and the log. A replay
// check writes no log of the player's.
void ConfigureProcess(const app::Options& opt) {
    if (!opt.dataDir.empty()) engine::Paths::SetDataDirOverride(opt.dataDir);
    if (opt.debug) Log::SetTerminalLevel(engine::LogLevel::Debug);
    else if (opt.verbose) Log::SetTerminalLevel(engine::LogLevel::Info);
    if (!opt.verify && !opt.verifyStdin) Log::SetFile(engine::Paths::StateDir() / "bulwark.log");
}

// What feeds the world's input besides the devices: a script, or a recorded game.
struct Feeds {
    app::InputScript script;
    std::unique_ptr<content::ReplayPlayer> replay;
};

// 0, or the exit code when a script or a replay cannot be read.
int LoadFeeds(app::Options& opt, Feeds& feeds) {
    std::string error;
    if (!opt.script.empty()) {
        if (!feeds.script.Load(opt.script, error)) {
            std::fprintf(stderr, "bulwark: %s\n", error.c_str());
            return 2;
        }
        if (!opt.scriptInWindow) opt.headless = true;  // a script owns the input; a window would fight it
    }
    if (!opt.replay.empty()) {
        ReplayReading reading = content::ReplayArchive::Read(opt.replay);
        if (!reading.ok) {
            std::fprintf(stderr, "bulwark: %s\n", reading.error.c_str());
            return 2;
        }
        feeds.replay = std::make_unique<content::ReplayPlayer>(std::move(reading.replay));
    }
    return 0;
}

// The run's settings, as the World's one record of them.
engine::RunConfig RunConfigOf(const app::Options& opt) {
    engine::RunConfig config;
    config.developmentRun = opt.dev;
    config.signInAtStart = opt.signIn;
    config.ads = opt.ads;
    config.promotionFeed = opt.promoFeed;
    config.boardUrl = opt.board;
    config.boardCaFile = opt.boardCa;
    // A replay changes nothing of the player's: its best, its bonus, its boards stay.
    if (opt.replay.empty()) config.dataDir = engine::Paths::DataDir();
    config.now = opt.now;
    config.nowOffset = opt.nowOffset;
    config.frameRate = opt.fps;
    return config;
}

// Where the picture and the sound go. They outlive the world that uses them.
struct Output {
    std::unique_ptr<platform::SdlWindow> window;
    std::unique_ptr<platform::SdlRenderBackend> backend;
    engine::AudioMode audio = engine::AudioMode::Device;
};

void OpenOutput(Output& out, app::Options& opt, engine::PreferenceStore& prefs, const content::ReplayPlayer* replay) {
    engine::IVec2 size = opt.width > 0 ? engine::IVec2{opt.width, opt.height} : RememberedSize(prefs);
    // Pointer positions are pixels of the recorded screen: a replay shows on one of that size.
    if (replay && !replay->replay().frames.empty() && replay->replay().frames[0].screen.x >= 160 &&
        replay->replay().frames[0].screen.y >= 160)
        size = replay->replay().frames[0].screen;
    if (!opt.headless) {
        // A script or the autoplayer plays on whether or not the window has the focus.
        const bool programPlays = !opt.script.empty() || opt.autoplay;
        out.window = platform::SdlWindow::Create(
            {.size = size, .title = "Bulwark", .fullscreen = opt.fullscreen, .focusPauses = !programPlays});
        if (!out.window) {
            Log::Warning("cannot open a window: running headless");
            opt.headless = true;
        }
    }
    // Headless autoplay that nobody looks at runs the game without drawing it: several
    // times faster, and the frames would be thrown away anyway.
    const bool drawn = out.window || !opt.autoplay || !opt.screenshot.empty();
    if (out.window) out.backend = platform::SdlRenderBackend::CreateForWindow(out.window->Handle());
    else if (drawn)
        out.backend = platform::SdlRenderBackend::CreateHeadless(opt.width > 0 || replay ? size : kDefaultSize);
    if (!out.backend && drawn) Log::Error("no renderer could be created: running without a picture");

    // Headless, nobody hears the mix: only a run that writes it (--audio-out) renders it.
    // The silent output still moves every voice on, so the game plays the same.
    if (opt.mute || (opt.headless && opt.audioOut.empty())) out.audio = engine::AudioMode::None;
    else if (opt.headless) out.audio = engine::AudioMode::Loopback;
    if (out.audio == engine::AudioMode::Device) {
        platform::QuietAlsaErrors();
        // Made while the menu shows; its music starts once its track is there.
        content::GameSounds::Get().PrepareMusicInBackground();
    }
}

std::filesystem::path BoardFile() { return engine::Paths::DataDir() / "board.sqlite"; }

// The desktop services and the systems. Returns the --now clock, which the loop moves
// on with the frames; null without --now. A replay gets no game service and no ads.
std::shared_ptr<engine::ManualClock> InstallServices(engine::World& world, const Output& out, bool replaying) {
    const engine::RunConfig& config = world.config();
    engine::Services& services = world.services();
    // --now: the clock starts at the given moment and runs with the frames, so a
    // headless run is the same every time and pacing can still be tried by hand.
    std::shared_ptr<engine::ManualClock> manualClock;
    if (config.now) {
        manualClock = std::make_shared<engine::ManualClock>(*config.now, config.nowOffset);
        services.clock = manualClock;
        Log::RunNotice(engine::LogLevel::Info, "the clock starts at the moment given by --now");
    }
    services.analytics =
        std::make_shared<platform::JsonLinesAnalytics>(engine::Paths::StateDir() / "analytics.jsonl", services.clock);
    if (!replaying && !config.boardUrl.empty())
        services.gameService =
            std::make_shared<OnlineGameService>(world, BoardFile(), config.boardUrl, config.boardCaFile);
    else if (!replaying)
        services.gameService =
            std::make_shared<LocalGameService>(world, engine::Paths::DataDir() / "gameservice.sqlite", services.clock);
    // Our share panel everywhere; only a windowed run hands a share on to programs.
    services.shareSheet = std::make_shared<InGameShareSheet>(world);
    if (out.window) services.desktopShare = std::make_shared<platform::XdgDesktopShare>();
    // Only a player at a window gets programs started for them; headless runs record.
    if (out.window) services.urlOpener = std::make_shared<platform::DesktopUrlOpener>();
    // Headless runs download too: the promotion reads its feed the same way offline.
    services.http = platform::CurlHttpClient::Create();
    content::InstallSystems(world, out.backend.get(), out.audio);
    if ((out.window || config.ads) && !replaying) content::InstallHouseAds(world);
    return manualClock;
}

// --audio-out: the run's mixed sound into a WAV file. 0, or the exit code on failure.
int TapSound(engine::World& world, const std::string& file, engine::WavWriter& soundFile) {
    auto* sound = world.GetSystem<engine::AudioSystem>();
    if (!sound || sound->mode() != engine::AudioMode::Loopback) {
        Log::Error("no loopback sound output on this machine: nothing to write to " + file);
        return 1;
    }
    if (!soundFile.Open(file, sound->sampleRate(), engine::AudioDevice::kChannels)) {
        Log::Error("cannot write the sound to " + file + ": " + soundFile.error());
        return 2;
    }
    sound->SetCaptureSeconds(0);  // the file has it all; nothing reads the capture
    sound->SetOutputTap([&soundFile](std::span<const float> samples) { soundFile.Append(samples); });
    return 0;
}

// The frame loop until quit, the window closes, the script or the autoplay ends or
// --frames are done; then the screenshot and the sound file. The exit code.
// --stats-out: the balance figures, a row per game as it ends.
class StatsFile {
public:
    explicit StatsFile(const std::string& file) : name_(file) {
        if (file.empty()) return;
        f_ = std::fopen(file.c_str(), "w");
        if (!f_) Log::Error("cannot write the figures to " + file + ": " + std::strerror(errno));
        else Line(content::AutoPlayer::CsvHeader());
    }
    ~StatsFile() {
        if (f_ && std::fclose(f_) != 0) Log::Error("could not write the figures to " + name_);
    }
    StatsFile(const StatsFile&) = delete;
    StatsFile& operator=(const StatsFile&) = delete;
    void Add(const content::AutoPlayer::GameRecord& game) {
        if (f_) Line(content::AutoPlayer::CsvRow(game));
    }

private:
    void Line(const std::string& text) {
        std::fputs(text.c_str(), f_);
        std::fputc('\n', f_);
        std::fflush(f_);  // what a cut-off run has played is in the file
    }
    std::string name_;
    std::FILE* f_ = nullptr;
};

// --autoplay-policy, checked by the parser.
content::AutoPlayer::Settings AutoplaySettings(const app::Options& opt) {
    content::AutoPlayer::Settings settings;
    if (!opt.autoplayPolicy.empty()) content::AutoPlayer::ParsePolicy(opt.autoplayPolicy, settings.policy);
    return settings;
}

// The game service sends it with the game's score where its board checks scores; a
// resumed game is no whole game and would only be refused, and a development run's
// keys change the game in ways a replay does not carry.
void AttachReplay(engine::World& world, const Replay& game) {
    engine::GameService* service = world.services().gameService.get();
    if (!service) return;
    if (game.resumed) {
        Log::Info("a resumed game is not sent to the game service's board: its replay begins where it was saved");
        return;
    }
    if (world.config().developmentRun) {
        Log::Info("a development run's game is not sent to the game service's board");
        return;
    }
    service->AttachReplay(WriteReplay(game), game.finalScore);
}

// The finished game's replay among the last ones kept, and in --record's file.
void KeepReplay(const Replay& game, const content::ReplayArchive& archive, const app::Options& opt, bool& recorded) {
    std::string error;
    if (!archive.Keep(game, error)) Log::Warning("the game's replay was not kept: " + error);
    if (!opt.record.empty()) {
        recorded = content::ReplayArchive::Write(opt.record, game, error);
        if (!recorded) Log::Error("could not record the game: " + error);
    }
}

// After the loop: --record's game if none ended, and how a replay went. The exit code.
int ReportRecording(const content::ReplayRecorder& recorder, const content::ReplayPlayer* replay,
                    const app::Options& opt, bool recorded, int exitCode) {
    if (!opt.record.empty() && !recorded) {
        std::string error;
        if (const Replay* game = recorder.Current()) {
            Log::Warning("the game had not ended: " + opt.record + " holds it up to here");
            if (!content::ReplayArchive::Write(opt.record, *game, error)) Log::Error("could not record the game: " + error);
        } else {
            Log::Warning("no game was played: nothing recorded to " + opt.record);
        }
    }
    if (replay) {
        if (replay->Diverged())
            std::printf("replay diverged at frame %ld: %s\n", replay->DivergedFrame(), replay->Reason().c_str());
        else if (!replay->Done())
            std::printf("replay stopped at frame %ld of %zu\n", replay->FramesPlayed(), replay->replay().frames.size());
        else std::printf("replay: score %d, as recorded\n", replay->Score());
        if (replay->Diverged() && exitCode == 0) exitCode = 1;
    }
    return exitCode;
}

int RunLoop(engine::World& world, Output& out, const app::Options& opt, Feeds& feeds,
            engine::ManualClock* manualClock, engine::WavWriter& soundFile) {
    app::InputScript& script = feeds.script;
    content::ReplayPlayer* replayPlayer = feeds.replay.get();
    content::ReplayRecorder recorder;
    const content::ReplayArchive archive(engine::Paths::DataDir() / "replays");
    bool recorded = false;  // --record has its game
    engine::PreferenceStore& prefs = world.prefs();
    platform::SdlWindow* window = out.window.get();
    auto* renderer = world.GetSystem<engine::Renderer>();
    auto* ui = world.GetSystem<engine::UISystem>();
    int exitCode = 0;

    app::InputScript::Hooks hooks;
    hooks.findWidget = [&world](const std::string& name, engine::Vec2& c) { return FindWidget(world, name, c); };
    hooks.screenshot = [renderer](const std::string& file) {
        if (renderer && renderer->SaveScreenshot(file)) return true;
        Log::Error("could not write the screenshot " + file);
        return false;
    };
    // A script's play-until-gameover: a one-game autoplayer, handed back once the game is over.
    std::unique_ptr<content::AutoPlayer> scriptedPlayer;
    hooks.playUntilGameOver = [&world, &scriptedPlayer]() {
        const GameStateManager* gsm = world.Instance<GameStateManager>();
        if (gsm && world.activeSceneName() == content::kGameScene &&
            gsm->currentGameState == GameStateManager::GameState::GameOver) {
            if (world.input().PointerHeld()) world.input().ReleasePointer();
            scriptedPlayer.reset();
            return true;
        }
        if (!scriptedPlayer) {
            content::AutoPlayer::Settings settings;
            scriptedPlayer = std::make_unique<content::AutoPlayer>(1, settings);
        }
        scriptedPlayer->Feed(world, world.input());
        return false;
    };
    std::unique_ptr<content::AutoPlayer> autoplayer;
    std::size_t printed = 0, figured = 0;
    StatsFile stats(opt.statsOut);
    if (opt.autoplay)
        autoplayer = std::make_unique<content::AutoPlayer>(opt.games > 0 ? opt.games : INT_MAX, AutoplaySettings(opt));

    std::unique_ptr<platform::FramePacer> pacer;
    if (window) pacer = std::make_unique<platform::FramePacer>(window->RefreshRate());
    float dt = kHeadlessFrame;
    long frame = 0;
    while (!world.quitRequested()) {
        if (window) {
            if (!window->PollEvents(world.input())) break;  // closing the window quits
            if (world.applicationPaused()) {
                // Hidden, minimised or out of focus: the game stands still, but the loop
                // keeps polling and redrawing, slowly, and a --frames run still ends.
                world.Redraw();
                platform::ProcessSpawner::ReapFinished();
                if (prefs.HasHeldChanges()) prefs.Flush();
                pacer->Wait(world.time().targetFrameRate(), true);
                dt = 0;
                if (opt.frames > 0 && ++frame >= opt.frames) break;
                continue;
            }
            if (ui) window->SetTextInputActive(ui->TextInputActive());
        } else {
            world.input().BeginFrame();
        }
        if (!opt.script.empty()) {
            script.Feed(world, world.input(), hooks);
            if (script.Failed()) {
                exitCode = 1;
                break;
            }
        }
        if (autoplayer) {
            autoplayer->Feed(world, world.input());
            for (; printed < autoplayer->Lines().size(); ++printed)
                std::printf("%s\n", autoplayer->Lines()[printed].c_str());
            for (; figured < autoplayer->Games().size(); ++figured) stats.Add(autoplayer->Games()[figured]);
            std::fflush(stdout);
            if (autoplayer->Done()) break;
        }
        if (replayPlayer && !replayPlayer->Feed(world, dt)) break;  // the recorded input and time step
        if (!replayPlayer) recorder.BeforeFrame(world, dt);
        world.Frame(dt);
        if (replayPlayer) replayPlayer->AfterFrame(world);
        else recorder.AfterFrame(world);
        if (auto game = recorder.TakeFinished()) {
            AttachReplay(world, *game);
            KeepReplay(*game, archive, opt, recorded);
        }
        if (replayPlayer && replayPlayer->Done()) break;
        if (manualClock)
            manualClock->Advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<float>(dt)));
        platform::ProcessSpawner::ReapFinished();
        // Changes held while another program locks the store: a few tries a second.
        if (prefs.HasHeldChanges() && frame % 10 == 0) prefs.Flush();
        if (pacer) dt = pacer->Wait(world.time().targetFrameRate(), false);
        ++frame;
        if (opt.frames > 0 && frame >= opt.frames) break;
        if (!opt.script.empty() && script.Finished()) break;
        if (opt.frames < 0 && opt.headless && opt.script.empty() && !opt.autoplay && !replayPlayer) {
            Log::Info("headless run without --frames, --script or --autoplay: stopping after one frame");
            break;
        }
    }
    if (exitCode == 0) exitCode = world.exitCode();
    exitCode = ReportRecording(recorder, replayPlayer, opt, recorded, exitCode);
    if (!opt.screenshot.empty() && !hooks.screenshot(opt.screenshot) && exitCode == 0) exitCode = 1;
    if (!opt.audioOut.empty()) {
        world.GetSystem<engine::AudioSystem>()->SetOutputTap({});
        if (!soundFile.Close()) {
            Log::Error("could not write the sound to " + opt.audioOut + ": " + soundFile.error());
            if (exitCode == 0) exitCode = 1;
        }
    }
    if (exitCode == 0 && autoplayer && autoplayer->Stuck()) {
        Log::Error("autoplay: a game or a volley did not end");
        exitCode = 1;
    }
    return exitCode;
}

// Scores and unlocks the game service is sending get a few seconds to arrive before the
// game closes; what does not stays queued for the next run.
void SendWhatWaits(engine::World& world) {
    engine::GameService* service = world.services().gameService.get();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (service && service->Sending() && std::chrono::steady_clock::now() < end) {
        if (world.services().http) world.services().http->Pump();
        service->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// --jobs on the online board, when the games will sign in: the run's one player is made
// (or the stored one's session checked, and a lost one made again) before any game
// starts, through the games' own service; their Worlds then sign in with that account
// and make none (RunConfig::boardMakesPlayer), where several starting at once on a folder
// without one would each make a player.
void SignInForTheRun(const app::Options& opt, engine::PreferenceStore& player) {
    if (opt.board.empty() || !(opt.signIn || player.GetInt(SocialManager::kAuthenticateKey) == 1)) return;
    engine::World world;
    engine::RunConfig config = RunConfigOf(opt);
    config.dataDir.clear();
    world.Configure(std::move(config));
    world.services().http = platform::CurlHttpClient::Create();
    OnlineGameService service(world, BoardFile(), opt.board, opt.boardCa);
    service.SignIn(nullptr);
    while (service.SigningIn()) {
        world.services().http->Pump();
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// --jobs J: every game in a World of its own, J of them at a time, printed in the games'
// order; each starts on the player's preferences as the run found them (so each counts
// as a start of the game), and what it writes there is written to the player's file as its
// line is printed. The same lines as one World playing the games one after the other,
// start-up notices included: each World meets the run's services, feed and files anew,
// and what it finds is told once. The exit code.
int RunAutoplayPool(const app::Options& opt, std::uint64_t seed) {
    Log::SetRunNoticesOnce(true);
    Output out;  // headless, undrawn and unheard (as OpenOutput leaves an autoplay run): nothing to open
    out.audio = engine::AudioMode::None;
    engine::PreferenceStore player;
    player.Open(engine::Paths::DataDir() / "preferences.sqlite");
    content::AutoplayPool::Plan plan;
    plan.games = opt.games > 0 ? opt.games : -1;
    plan.jobs = opt.jobs;
    plan.player = AutoplaySettings(opt);
    plan.firstScene = opt.scene.empty() ? std::string(content::FirstScene()) : opt.scene;
    plan.preferences = player.Snapshot();
    SignInForTheRun(opt, player);
    const content::ReplayArchive archive(engine::Paths::DataDir() / "replays");
    auto makeWorld = [&opt, &out, seed] {
        content::AutoplayPool::GameWorld made;
        made.world = std::make_unique<engine::World>();
        engine::World& world = *made.world;
        engine::RunConfig config = RunConfigOf(opt);
        config.dataDir.clear();  // the game's preferences are the pool's copy, not the player's file
        config.boardMakesPlayer = false;  // SignInForTheRun made the run's
        world.Configure(std::move(config));
        world.random().SetRunSeed(seed);
        if (std::shared_ptr<engine::ManualClock> clock = InstallServices(world, out, false))
            made.afterFrame = [clock](float dt) {
                clock->Advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<float>(dt)));
            };
        made.gameOver = [&world](const Replay& game) { AttachReplay(world, game); };
        made.beforeEnd = [&world] { SendWhatWaits(world); };
        content::RegisterScenes(world);
        return made;
    };
    std::vector<content::AutoPlayer::GameRecord> games;
    bool stuck = false, recorded = false;
    StatsFile stats(opt.statsOut);
    content::AutoplayPool::Run(plan, makeWorld, [&](content::AutoplayPool::PlayedGame& g) {
        player.Replay(g.writes);
        std::printf("%s\n", content::AutoPlayer::Line(g.record).c_str());
        stats.Add(g.record);
        std::fflush(stdout);
        if (g.replay) KeepReplay(*g.replay, archive, opt, recorded);
        stuck = stuck || g.stuck;
        games.push_back(std::move(g.record));
        return true;
    });
    if (plan.games > 0) std::printf("%s\n", content::AutoPlayer::Summary(games).c_str());
    if (!opt.record.empty() && !recorded) Log::Warning("no game was played: nothing recorded to " + opt.record);
    if (stuck) {
        Log::Error("autoplay: a game or a volley did not end");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const app::ParseResult parsed = app::Parse(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "bulwark: %s\nTry 'bulwark --help' for the options.\n", parsed.error.c_str());
        return 2;
    }
    app::Options opt = parsed.options;
    if (opt.help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("bulwark %s\n", BULWARK_VERSION);
        return 0;
    }
    if (!OutputTargetsWritable(opt)) return 2;
    ConfigureProcess(opt);
    if (opt.verify) return VerifyOneReplay(opt.replay);
    if (opt.verifyStdin) return VerifyReplaysFromStdin();
    Feeds feeds;
    if (const int failed = LoadFeeds(opt, feeds)) return failed;
    if (!opt.headless && !HasDisplay()) {
        Log::Warning("no display found: running headless (see --help for --frames and --screenshot)");
        opt.headless = true;
    }

    const std::uint64_t seed =
        opt.seed ? *opt.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (opt.jobs > 1) return RunAutoplayPool(opt, seed);

    Output out;
    engine::WavWriter soundFile;  // --audio-out; outlives the world whose sound it takes
    engine::World world;
    world.Configure(RunConfigOf(opt));
    world.random().SetRunSeed(seed);
    OpenOutput(out, opt, world.prefs(), feeds.replay.get());
    const std::shared_ptr<engine::ManualClock> manualClock = InstallServices(world, out, feeds.replay != nullptr);
    if (!opt.audioOut.empty())
        if (const int failed = TapSound(world, opt.audioOut, soundFile)) return failed;
    if (out.window) out.window->SetPauseCallback([&world](bool paused) { world.SetApplicationPaused(paused); });
    content::RegisterScenes(world);
    const std::string first = opt.scene.empty() ? std::string(content::FirstScene()) : opt.scene;
    if (feeds.replay ? !feeds.replay->Begin(world) : !world.LoadSceneNow(first)) return 2;

    const int exitCode = RunLoop(world, out, opt, feeds, manualClock.get(), soundFile);
    SendWhatWaits(world);
    if (out.window && !out.window->IsFullscreen()) {
        world.prefs().SetInt("WindowWidth", out.window->WindowSize().x);
        world.prefs().SetInt("WindowHeight", out.window->WindowSize().y);
    }
    return exitCode;
}
