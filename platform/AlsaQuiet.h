#pragma once
// The ALSA library prints its own lines on stderr when a machine has no sound card,
// before the game's one clear "running silent" line. Call once, before audio opens.
// Setting ALSOFT_LOGLEVEL (for audio diagnostics) keeps both libraries talking.
namespace bulwark::platform {

void QuietAlsaErrors();

} // namespace bulwark::platform
