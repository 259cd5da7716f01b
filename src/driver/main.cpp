// ombix: the show in a real window with the sound card. Every option is checked before a window
// opens; a bad one gets one line and the usage on standard error, and status 2.
#include "display.h"
#include "driver.h"
#include "player.h"

int main(int argc, char** argv) {
    const int status = takePlayerCommandLine(argc, argv);
    if (status >= 0) return status;
    tcSetDisplay(sdlDisplay());
    return runShow();
}
