#pragma once
// A block on the field: hit points shown as a number, coloured by its strength relative
// to the current wave (FieldManager::GetDangerColor). At 0 hit points it bursts into
// deathParticles, scores maxHealth and leaves the field.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Prefab.h"

#include <cstdint>

namespace bulwark {

namespace engine {
class Animator;
class TextLabel;
} // namespace engine

class EnemyBlock : public engine::Component {
public:
    // runtime
    std::int32_t maxHealth = 0;  // health at spawn; the points scored when destroyed
    // setting, then runtime
    std::int32_t health = 2;
    // settings
    engine::Ref<engine::GameObject> dangerColorObj;  // child whose shape shows the colour (none: the block's own)
    engine::Ref<engine::TextLabel> healthTextMesh;  // shows health
    engine::Prefab deathParticles;

    void UpdateHealth();
    void RemoveHealth(int value);
    void SetHealth(int value);
    void UpdateDangerColor();
    void UpdateDangerColor(engine::Color color);

    void Start() override;

private:
    // runtime, taken when the block first runs
    engine::Ref<engine::Animator> myAnim;
    void ShowHealth();
    void PlayHitAnimation();
};

// Announced on the World's dispatcher when a block is destroyed by hits, after it
// scored: its starting health.
struct BlockDestroyed {
    using Owner = EnemyBlock;
    std::int32_t maxHealth;
};

} // namespace bulwark
