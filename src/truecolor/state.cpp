// The layer's single state record, and the display it goes through.
#include <cstdio>
#include <cstdlib>

#include "tcinternal.h"

TcState tcState;

namespace {
const Display* installedDisplay = nullptr;
}

void tcSetDisplay(const Display& display) { installedDisplay = &display; }

const Display& tcDisplay() { return installedDisplay != nullptr ? *installedDisplay : headlessDisplay(); }

void tcFatal(const char* text, const char* caption) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    tcDisplay().messageBox(text, caption);
    std::exit(-1);
}
