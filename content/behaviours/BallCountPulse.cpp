/*
 * Update compares the ball count with the one stored on its previous pass; Start stores the first,
 * so balls already held then cause no swell.
 */
#include "content/behaviours/BallCountPulse.h"

#include "behaviours/SizePingPong.h"
#include "engine/GameObject.h"
#include "game/Player_Fortress.h"

namespace bulwark::content {

void BallCountPulse::Start() {
    pulse_ = GetComponent<SizePingPong>();
    if (const Player_Fortress* f = fortress.Get()) lastCount_ = f->ballCount;
}

void BallCountPulse::Update() {
    SizePingPong* pulse = pulse_.Get();
    const Player_Fortress* f = fortress.Get();
    if (!pulse || !f) return;
    if (f->ballCount > lastCount_) {
        pulse->pingPongT = 0;
        pulse->SetEnabled(true);
    } else if (pulse->enabled() && pulse->pingPongT >= 2) {  // one rise and fall
        pulse->SetEnabled(false);
        transform().SetLocalScale(pulse->smallScale);
    }
    // Drops are stored too: a count going 5, 3, 4 swells at the 4.
    lastCount_ = f->ballCount;
}

} // namespace bulwark::content
