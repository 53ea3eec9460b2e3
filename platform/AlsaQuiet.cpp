/*
 * Gives ALSA an error handler that drops each message, unless ALSOFT_LOGLEVEL is set; without ALSA
 * in the build it does nothing.
 */
#include "platform/AlsaQuiet.h"

#include <cstdlib>

#if BULWARK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace bulwark::platform {

#if BULWARK_HAVE_ALSA
namespace {
void Ignore(const char*, int, const char*, int, const char*, ...) {}
} // namespace
#endif

void QuietAlsaErrors() {
#if BULWARK_HAVE_ALSA
    if (!std::getenv("ALSOFT_LOGLEVEL")) snd_lib_error_set_handler(Ignore);
#endif
}

} // namespace bulwark::platform
