// ALSA reports a machine without a sound card in many lines on standard error while SDL probes
// it. SDL loads the library itself; loading it here too gives the same instance, whose error
// handler is then silenced for the probe and restored afterwards.
#include <dlfcn.h>

#include "driverprobe.h"

namespace {

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct AlsaQuiet {
    void* library = nullptr;
    AlsaSetErrorHandler setHandler = nullptr;
};

AlsaQuiet quiet;

}  // namespace

void quietDriverProbe() {
    quiet.library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (quiet.library == nullptr) return;
    quiet.setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(quiet.library, "snd_lib_error_set_handler"));
    if (quiet.setHandler != nullptr) quiet.setHandler(ignoreAlsaError);
}

void endQuietDriverProbe() {
    if (quiet.setHandler != nullptr) quiet.setHandler(nullptr);
    if (quiet.library != nullptr) dlclose(quiet.library);
    quiet = AlsaQuiet{};
}
