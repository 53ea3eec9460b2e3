/*
 * Keeps the package identifier and the device family in two process-wide variables that the
 * setters overwrite, and asks uname for the system's name.
 */
#include "engine/PlatformInfo.h"

#include <sys/utsname.h>

namespace bulwark::engine {

namespace {
std::string g_identifier = "com.example.bulwark";
PlatformInfo::Platform g_platform = PlatformInfo::Platform::Desktop;
}

// The view points into g_identifier, so it must not be kept across a call to SetPackageIdentifier.
std::string_view PlatformInfo::PackageIdentifier() { return g_identifier; }
void PlatformInfo::SetPackageIdentifier(std::string identifier) { g_identifier = std::move(identifier); }

std::string_view PlatformInfo::PlatformName() {
    static const std::string name = [] {
        utsname info{};
        // An empty sysname counts as a failure, like a non-zero return.
        if (uname(&info) == 0 && info.sysname[0]) return std::string(info.sysname);
#if defined(__linux__)
        return std::string("Linux");
#else
        return std::string("Unknown");
#endif
    }();
    return name;
}

PlatformInfo::Platform PlatformInfo::Current() { return g_platform; }
void PlatformInfo::SetCurrentForTests(Platform platform) { g_platform = platform; }

} // namespace bulwark::engine
