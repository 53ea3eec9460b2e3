#include "content/autoplay/AutoPlayer.h"

#include "common/MouseOverUILayerObject.h"
#include "content/game/GameScene.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/Player_Fortress.h"
#include "game/ObjectOnField.h"
#include "game/ScoreManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bulwark::content {

using engine::Vec2;
using engine::Vec3;
using State = GameStateManager::GameState;

namespace {
constexpr int kDragFrames = 6;       // frames the drag takes from its start to the target
constexpr int kMinHoldFrames = 10;   // frames held before a release
constexpr int kMaxHoldFrames = 600;  // release even if the cannon never lines up
constexpr float kAimTolerance = 0.4f * engine::kDegToRad;
// Frames a new game is left alone first: widgets take their places in their first update.
constexpr long kSettleFrames = 5;
// The player's stream within the run's family of seeds, apart from every game's.
constexpr std::uint64_t kPlayerStream = 0x706C61796572ull;
// What the game may put over the field, by the button a player answers it with.
constexpr std::array<const char*, 4> kAnswers{
    "HouseAdClose",            // the full-screen ad (live once its countdown is over)
    "HouseVideoSkip",          // a rewarded video
    "RateLaterButton",         // the rate prompt
    "RewardOfferCloseButton",  // the bonus-ball offer: no thanks
};

float AngleBetween(Vec2 a, Vec2 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// Whether a point of this UI object is on screen where its canvas is drawn.
bool Shown(const engine::GameObject& o, Vec2 point, engine::IVec2 screen) {
    if (point.x < 0 || point.y < 0 || point.x >= static_cast<float>(screen.x) || point.y >= static_cast<float>(screen.y))
        return false;
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (const auto* canvas = p->GetComponent<engine::Canvas>())
            return !canvas->clipToCanvas || canvas->ScreenRect().Contains(point);
    return true;
}

std::string OneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}
} // namespace

AutoPlayer::AutoPlayer(int games) : AutoPlayer(games, Settings{}) {}

AutoPlayer::AutoPlayer(int games, Settings settings) : games_(std::max(games, 0)), settings_(settings) {
    done_ = games_ == 0;
}

std::string AutoPlayer::Line(const GameRecord& g) {
    std::string line = "game " + std::to_string(g.game) + ": score " + std::to_string(g.score) + ", turns " +
                       std::to_string(g.turns) + ", highest wave health " + std::to_string(g.highestWaveHealth) +
                       ", balls " + std::to_string(g.balls);
    if (!g.note.empty()) line += " (" + g.note + ")";
    return line;
}

std::string AutoPlayer::Summary(const std::vector<GameRecord>& games) {
    double sum = 0, turnSum = 0;
    int best = 0;
    for (const GameRecord& g : games) {
        sum += g.score;
        turnSum += g.turns;
        best = std::max(best, g.score);
    }
    const double n = games.empty() ? 1.0 : static_cast<double>(games.size());
    return "autoplay: " + std::to_string(games.size()) + " games, mean score " + OneDecimal(sum / n) + ", best " +
           std::to_string(best) + ", mean turns " + OneDecimal(turnSum / n);
}

std::string AutoPlayer::CsvHeader() {
    return "seed,score,turns,highest_wave_health,balls,blocks_destroyed,volley_mean,volley_max,game_seconds";
}

std::string AutoPlayer::CsvRow(const GameRecord& g) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%llu,%d,%d,%d,%d,%d,%.2f,%d,%.1f", static_cast<unsigned long long>(g.seed), g.score,
                  g.turns, g.highestWaveHealth, g.balls, g.blocksDestroyed, g.volleyMean, g.volleyMax, g.gameSeconds);
    return buf;
}

void AutoPlayer::BeginGame(engine::World& world, GameStateManager* gsm) {
    gsm_ = engine::Ref<GameStateManager>(gsm);
    if (!blockDestroyed_.Connected()) {
        blockDestroyed_ = world.events().Connect<BlockDestroyed>([this](const BlockDestroyed&) {
            if (!ended_) ++blocksDestroyed_;
        });
        ballFired_ = world.events().Connect<BallFired>([this](const BallFired&) {
            if (ended_) return;
            ++ballsFired_;
            volleyMax_ = std::max(volleyMax_, ++volleyBalls_);
        });
    }
    // The player's aim for this game alone, from the game's own seed: the first game of a
    // run draws what it always drew.
    gameSeed_ = world.random().gameSeed();
    random_.Seed(engine::Random::DeriveSeed(gameSeed_, kPlayerStream));
    // A game the player started itself steps its physics from its first frame on: the
    // part step that the World had left from the game before moves nothing in this one.
    // (A game it did not start, such as a resumed one, keeps the clock it was given.)
    if (loadRequested_) {
        engine::Time::Clock clock = world.time().clock();
        clock.accumulator = 0;
        world.time().SetClock(clock);
    }
    frameInGame_ = 0;
    turns_ = 0;
    highestWave_ = 0;
    blocksDestroyed_ = 0;
    ballsFired_ = 0;
    volleyBalls_ = 0;
    volleyMax_ = 0;
    startTime_ = world.time().timeExact();
    lastState_ = -1;
    ended_ = false;
    endWait_ = 0;
    volleyFrames_ = 0;
    aim_ = Aim::Idle;
    holdFrames_ = 0;
    loadRequested_ = false;
}

void AutoPlayer::EndGame(engine::World& world, const char* note) {
    ended_ = true;
    endWait_ = settings_.gameOverFrames;
    const ScoreManager* scores = world.Instance<ScoreManager>();
    const Player_Fortress* fortress = world.Instance<Player_Fortress>();
    GameRecord g;
    g.game = settings_.firstGame + static_cast<int>(played_.size()) + 1;
    g.seed = gameSeed_;
    g.score = scores ? scores->score : 0;
    g.turns = turns_;
    g.highestWaveHealth = highestWave_;
    g.balls = fortress ? fortress->ballCount : 0;
    g.blocksDestroyed = blocksDestroyed_;
    g.volleyMean = turns_ > 0 ? static_cast<double>(ballsFired_) / turns_ : 0.0;
    g.volleyMax = volleyMax_;
    g.gameSeconds = world.time().timeExact() - startTime_;
    if (note) g.note = note;
    lines_.push_back(Line(g));
    played_.push_back(std::move(g));
    if (static_cast<int>(played_.size()) >= games_) lines_.push_back(Summary(played_));
}

void AutoPlayer::Feed(engine::World& world, engine::Input& input) {
    if (done_) return;
    if (world.activeSceneName() != kGameScene) {
        if (!loadRequested_ && world.HasScene(kGameScene)) loadRequested_ = world.LoadScene(kGameScene);
        return;
    }
    GameStateManager* gsm = world.Instance<GameStateManager>();
    if (!gsm) return;
    if (gsm_.Get() != gsm) BeginGame(world, gsm);
    ++frameInGame_;

    if (ended_) {
        // Let go of the pointer and show the result for a moment, then the next game.
        if (input.PointerHeld()) input.ReleasePointer();
        if (--endWait_ > 0) return;
        if (static_cast<int>(played_.size()) >= games_) {
            done_ = true;
        } else if (!loadRequested_) {
            loadRequested_ = true;
            world.LoadScene(kGameScene);
        }
        return;
    }

    if (FieldManager* field = world.Instance<FieldManager>()) highestWave_ = std::max(highestWave_, field->enemyLives);
    const State state = gsm->currentGameState;
    if (lastState_ == static_cast<int>(State::ChooseDirection) && state == State::Shooting) {
        ++turns_;
        volleyFrames_ = 0;
    }
    // Balls leave only while shooting: a count from an earlier frame belongs to the last volley.
    if (state == State::ChooseDirection || state == State::SpawnEnemies) volleyBalls_ = 0;
    lastState_ = static_cast<int>(state);

    if (frameInGame_ > settings_.maxFramesPerGame) {
        stuck_ = true;
        EndGame(world, "cut off: no end within the frame cap");
        return;
    }
    switch (state) {
    case State::ChooseDirection:
        if (frameInGame_ <= kSettleFrames) break;
        if (settings_.maxTurnsPerGame > 0 && turns_ >= settings_.maxTurnsPerGame) {
            EndGame(world, "turn limit");
            return;
        }
        Steer(world, input);
        break;
    case State::Shooting:
    case State::WaitingForBallsToEscape:
        aim_ = Aim::Idle;
        if (++volleyFrames_ > settings_.maxFramesPerVolley) {
            stuck_ = true;
            EndGame(world, "cut off: a volley did not end");
            return;
        }
        longestVolley_ = std::max(longestVolley_, volleyFrames_);
        break;
    case State::GameOver:
        EndGame(world, nullptr);
        break;
    case State::SpawnEnemies:
        aim_ = Aim::Idle;
        break;
    }
}

bool AutoPlayer::Answer(engine::World& world, engine::Input& input) {
    auto* ui = world.GetSystem<engine::UISystem>();
    if (!ui) return false;
    const engine::IVec2 screen = ui->ScreenSize();
    for (const char* name : kAnswers) {
        engine::GameObject* o = world.Find(name);
        auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
        if (!rect || !button) continue;
        const engine::RectF r = rect->ScreenRect();
        const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        // A panel resting off its canvas is not in the way, even where a wide window
        // has room for it beside the canvas (nothing of it is drawn or hit there).
        if (!Shown(*o, centre, screen)) continue;
        const bool resting = r.x == answerSeen_.x && r.y == answerSeen_.y && r.w == answerSeen_.w && r.h == answerSeen_.h;
        answerSeen_ = r;
        // A press still held from the aim, or let go this frame: a clean press next frame.
        if (input.PointerHeld() || input.PointerUp()) {
            if (input.PointerHeld()) input.ReleasePointer();
            return true;
        }
        if (!resting || !button->interactable()) return true;
        std::vector<engine::GameObject*> hits;
        ui->RaycastAll(centre, hits);
        const bool onTop = !hits.empty() && (hits.front() == o || hits.front()->parent() == o);
        if (!onTop) return true;
        engine::Log::Debug(std::string("autoplay: pressing ") + name);
        input.SetPointerPosition(centre);
        input.PressPointer();
        aim_ = Aim::Answering;
        return true;
    }
    answerSeen_ = {};
    return false;
}

bool AutoPlayer::ParsePolicy(std::string_view name, Policy& policy) {
    if (name == "aimed") policy = Policy::Aimed;
    else if (name == "simple") policy = Policy::Simple;
    else return false;
    return true;
}

Vec2 AutoPlayer::AimedTarget(const engine::World& world) {
    const FieldManager* field = world.Instance<FieldManager>();
    const Player_Fortress* fortress = world.Instance<Player_Fortress>();
    if (!field || !fortress) return {0, 1};
    ShotPlanner::Field model;
    model.halfX = field->xBlockCount;
    model.halfY = field->yBlockCount;
    model.saveZone = field->saveZoneSize;
    model.ballRadius = kBallRadius;
    planned_.clear();
    for (const auto& ref : field->allBricks) {
        const engine::GameObject* o = ref.Get();
        if (!o || o->IsMarkedForDestroy()) continue;
        // Where it is going: a wave still sliding in is aimed at in its cell.
        Vec3 p = o->transform().position();
        if (const auto* slide = o->GetComponent<ObjectOnField>()) p = slide->targetPosition;
        ShotPlanner::Object obj;
        obj.x = static_cast<int>(std::lround(p.x));
        obj.y = static_cast<int>(std::lround(p.y));
        if (const auto* block = o->GetComponent<EnemyBlock>()) obj.health = block->health;
        else if (o->GetComponent<BonusBallBlock>()) obj.pickup = true;
        else continue;
        if (obj.health > 0) planned_.push_back(obj);
    }
    const Vec3 c = fortress->transform().position();
    // A point along the line, well inside the field whichever way it points.
    return Vec2(c.x, c.y) + ShotPlanner::Plan(model, planned_, fortress->ballCount) * 5.0f;
}

Vec2 AutoPlayer::ChooseTarget(const engine::World& world) {
    if (settings_.policy == Policy::Aimed) return AimedTarget(world);
    const FieldManager* field = world.Instance<FieldManager>();
    const float zone = field ? static_cast<float>(field->saveZoneSize) : 2.0f;
    Vec2 best{0, 1};
    float bestScore = std::numeric_limits<float>::max();
    bool any = false;
    if (field) {
        for (const auto& ref : field->allBricks) {
            const engine::GameObject* o = ref.Get();
            if (!o || o->IsMarkedForDestroy()) continue;
            const Vec3 p = o->transform().position();
            // Cells between the object and the save zone: the most urgent threat first.
            const float gap = std::max(std::abs(p.x), std::abs(p.y)) - zone;
            float score = gap * 2.0f;
            if (const auto* block = o->GetComponent<EnemyBlock>()) score += 0.5f * static_cast<float>(block->health);
            else if (o->GetComponent<BonusBallBlock>()) score += 1.0f;
            else continue;
            score += random_.Range(0.0f, 1.5f);
            if (score < bestScore) {
                bestScore = score;
                best = Vec2(p.x, p.y);
                any = true;
            }
        }
    }
    if (!any) {
        const float a = random_.Range(0.0f, 360.0f) * engine::kDegToRad;
        return Vec2(std::cos(a), std::sin(a)) * 8.0f;
    }
    best += Vec2(random_.Range(-0.35f, 0.35f), random_.Range(-0.35f, 0.35f));
    if (glm::length(best) < 0.5f) best = Vec2(0, 1);
    return best;
}

void AutoPlayer::Steer(engine::World& world, engine::Input& input) {
    const engine::Camera* camera = engine::Camera::Main(world);
    const Player_Fortress* fortress = world.Instance<Player_Fortress>();
    if (!camera || !fortress) return;
    const Vec3 centre3 = fortress->transform().position();
    const Vec2 centre(centre3.x, centre3.y);
    switch (aim_) {
    case Aim::Answering:
        input.ReleasePointer();
        aim_ = Aim::Idle;
        break;
    case Aim::Idle:
    case Aim::Released: {
        if (aim_ == Aim::Released && input.PointerHeld()) input.ReleasePointer();
        if (Answer(world, input)) break;
        target_ = ChooseTarget(world);
        const Vec2 dir = glm::normalize(target_ - centre);
        dragFrom_ = camera->WorldToScreen(Vec3(centre + dir * 2.0f, 0));
        input.SetPointerPosition(dragFrom_);
        input.PressPointer();
        aim_ = Aim::Dragging;
        holdFrames_ = 0;
        break;
    }
    case Aim::Dragging: {
        // A widget took the press: let go (that release fires nothing) and press again.
        if (MouseOverUILayerObject::IsPointerOverUIObject(world)) {
            input.ReleasePointer();
            aim_ = Aim::Released;
            break;
        }
        ++holdFrames_;
        const Vec2 to = camera->WorldToScreen(Vec3(target_, 0));
        const float t = std::min(1.0f, static_cast<float>(holdFrames_) / kDragFrames);
        input.SetPointerPosition(dragFrom_ + (to - dragFrom_) * t);
        const bool aligned = AngleBetween(fortress->AimDirection(), target_ - centre) < kAimTolerance;
        if ((holdFrames_ >= kMinHoldFrames && t >= 1.0f && aligned) || holdFrames_ >= kMaxHoldFrames) {
            input.ReleasePointer();
            aim_ = Aim::Released;
        }
        break;
    }
    }
}

} // namespace bulwark::content
