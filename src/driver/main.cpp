// ombix: takes no arguments, reads no configuration, writes no files.
#include "display.h"
#include "driver.h"
#include "truecolor.h"

int main() {
    tcSetDisplay(sdlDisplay());
    return runShow();
}
