// ombix: the show in a real window with the sound card (without one, silently on the wall clock).
// Every option is checked before a window opens; a bad one gets one line and the usage on standard
// error, and status 2.
#include "audio.h"
#include "display.h"
#include "driver.h"
#include "player.h"
#include "cli.h"

namespace {

int run(int argc, char** argv) {
    tcSetDisplay(sdlDisplay());
    audioSetBackend(sdlAudio(), AudioFallback::wallClock);
    const int status = takePlayerCommandLine(argc, argv);
    if (status >= 0) return status;
    return runShow();
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardStreams();
    return finishStandardOutput("ombix", run(argc, argv));
}
