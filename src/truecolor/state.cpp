// The layer's single state record, and the display services it goes through.
#include <cstdio>
#include <cstdlib>

#include "tcinternal.h"

TcState tcState;

namespace {
const DisplayServices* installedServices = nullptr;
}

void tcSetDisplayServices(const DisplayServices& services) { installedServices = &services; }

const DisplayServices& tcServices() {
    return installedServices != nullptr ? *installedServices : sdlDisplayServices();
}

void tcFatal(const char* text, const char* caption) {
    std::fflush(stdout);
    tcServices().messageBox(text, caption);
    std::exit(-1);
}
