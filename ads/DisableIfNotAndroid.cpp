/*
 * Switches its object off at the first enable outside Android; turning it on again later then
 * sticks.
 */
#include "ads/DisableIfNotAndroid.h"

#include "engine/GameObject.h"
#include "engine/PlatformInfo.h"

namespace bulwark {

void DisableIfNotAndroid::OnEnable() {
    if (started_) return;
    started_ = true;
    if (engine::PlatformInfo::Current() != engine::PlatformInfo::Platform::Android) gameObject().SetActive(false);
}

} // namespace bulwark
