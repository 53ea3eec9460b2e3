/*
 * Switches its object off at the first enable when the platform test fails; later enables change
 * nothing.
 */
#include "ads/DisableButtonIfNotIOS.h"

#include "engine/GameObject.h"
#include "engine/PlatformInfo.h"

namespace bulwark {

bool DisableButtonIfNotIOS::RunsOnApplePlatform() {
    using engine::PlatformInfo;
    // A desktop passes only under the name "Darwin", the system core of macOS.
    return PlatformInfo::Current() == PlatformInfo::Platform::IPhone ||
           (PlatformInfo::Current() == PlatformInfo::Platform::Desktop && PlatformInfo::PlatformName() == "Darwin");
}

void DisableButtonIfNotIOS::OnEnable() {
    if (started_) return;
    started_ = true;
    if (!RunsOnApplePlatform()) gameObject().SetActive(false);
}

} // namespace bulwark
