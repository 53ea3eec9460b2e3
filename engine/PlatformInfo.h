#pragma once
// What the game knows about where it runs: the package identifier (store pages, shared
// links), the operating system's name, and which family of device the platform-dependent buttons target.
// Desktop builds report Desktop; tests may pretend to be a phone. Main thread only.
#include <string>
#include <string_view>

namespace bulwark::engine {

class PlatformInfo {
public:
    enum class Platform { Desktop, Android, IPhone };

    // Default "com.example.bulwark".
    static std::string_view PackageIdentifier();
    static void SetPackageIdentifier(std::string identifier);
    // Operating system name from uname ("Linux"), fixed at the first call.
    static std::string_view PlatformName();
    static Platform Current();
    static void SetCurrentForTests(Platform platform);
};

} // namespace bulwark::engine
