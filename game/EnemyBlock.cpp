#include "game/EnemyBlock.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "game/FieldManager.h"
#include "game/ScoreManager.h"

namespace bulwark {

void EnemyBlock::Start() {
    myAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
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
    if (ScoreManager* score = ScoreManager::Instance.Get()) score->IncreaseScore(maxHealth);
    if (FieldManager* field = FieldManager::Instance.Get()) field->RemoveBrick(gameObject());
    else world().Destroy(gameObject());
}

void EnemyBlock::UpdateDangerColor() {
    if (FieldManager* field = FieldManager::Instance.Get()) UpdateDangerColor(field->GetDangerColor(health));
}

void EnemyBlock::UpdateDangerColor(engine::Color color) {
    (void)color;  // TODO(render): shape colour
}

void EnemyBlock::ShowHealth() {}        // TODO(render): text label
void EnemyBlock::PlayHitAnimation() {
    if (!myAnim) myAnim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());  // hit before its first frame
    if (auto* anim = myAnim.Get()) anim->Play("EnemyBlock_Hit");
}

} // namespace bulwark
