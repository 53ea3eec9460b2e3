/*
 * Keeps a block's hit points, number and colour in step. SetHealth and RemoveHealth both end in
 * UpdateHealth, which either refreshes the display or, at 0 and below, runs the death: particles,
 * score, announcement, removal. The field manager supplies the colour and takes the block off its
 * list; without one the block destroys itself and announces nothing.
 */
#include "game/EnemyBlock.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"
#include "game/FieldManager.h"
#include "game/ScoreManager.h"

#include <charconv>
#include <string_view>

namespace bulwark {

void EnemyBlock::Start() {
    myAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    // Shows the health set on the template when SetHealth was never called; a block starting at 0
    // or less dies here.
    UpdateHealth();
}

void EnemyBlock::SetHealth(int value) {
    maxHealth = value;
    health = value;
    UpdateHealth();
}

void EnemyBlock::RemoveHealth(int value) {
    health -= value;
    UpdateHealth();
    PlayHitAnimation();  // also on a block that has just died: it goes at the frame's end
}

void EnemyBlock::UpdateHealth() {
    if (health > 0) {
        ShowHealth();
        UpdateDangerColor();
        return;
    }
    if (IsMarkedForDestroy() || gameObject().IsMarkedForDestroy()) return;  // already gone: score once
    if (deathParticles) world().Instantiate(deathParticles, transform().position());
    // Scores the starting health, not the hits taken: after SetHealth(5), a single RemoveHealth(9)
    // still scores 5.
    if (ScoreManager* score = world().Instance<ScoreManager>()) score->IncreaseScore(maxHealth);
    if (FieldManager* field = world().Instance<FieldManager>()) {
        world().events().Emit<BlockDestroyed>({}, {maxHealth});
        field->RemoveBrick(gameObject());
    } else {
        world().Destroy(gameObject());
    }
}

void EnemyBlock::UpdateDangerColor() {
    if (FieldManager* field = world().Instance<FieldManager>()) UpdateDangerColor(field->GetDangerColor(health));
}

void EnemyBlock::UpdateDangerColor(engine::Color color) {
    engine::GameObject* target = dangerColorObj ? dangerColorObj.Get() : &gameObject();
    if (auto* shape = target->GetComponent<engine::ShapeRenderer>()) shape->SetColor(color);
}

void EnemyBlock::ShowHealth() {
    auto* label = healthTextMesh.Get();
    if (!label) return;
    char digits[16];
    // A 32-bit integer needs at most 11 characters with its sign, so the conversion cannot run out
    // of room.
    const auto end = std::to_chars(digits, digits + sizeof digits, health).ptr;  // no allocation
    label->SetText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}
void EnemyBlock::PlayHitAnimation() {
    if (!myAnim) myAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());  // hit before its first frame
    if (auto* anim = myAnim.Get()) anim->Play("EnemyBlock_Hit");
}

} // namespace bulwark
