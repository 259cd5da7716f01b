// ombix: the show in a real window with the sound card. Every option is checked before a window
// opens; a bad one gets one line and the usage on standard error, and status 2.
#include <cstdio>
#include <string>

#include "audio.h"
#include "audiostep.h"
#include "cli.h"
#include "display.h"
#include "driver.h"
#include "media.h"
#include "player.h"

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "ombix: %s\n\n%s", message.c_str(), playerUsage().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PlayerOptions options;
    std::string message;
    switch (parsePlayerArgs(argc, argv, &options, &message)) {
        case PlayerAction::help: std::fputs(playerUsage().c_str(), stdout); return 0;
        case PlayerAction::version: printVersion("ombix"); return 0;
        case PlayerAction::usageError: return usageError(message);
        case PlayerAction::play: break;
    }
    if (options.start > 0.0 &&
        !checkStart(options.start, audioMeasureLength(mediaMusic(), musicDataLength), &message)) {
        return usageError(message);
    }
    applyPlayerOptions(options);
    tcSetDisplay(sdlDisplay());
    return runShow();
}
