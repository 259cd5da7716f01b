// The console key of a failed music start on POSIX systems: one byte of standard input, taken at once
// from a terminal (no line editing, no echo), or the next byte of whatever else standard input is.
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "driver.h"

namespace {

// One byte, or nothing once the input has ended or cannot be read (closed, a directory, a hung-up
// terminal): only an interrupted read is tried again, so the wait never turns into a spin.
void readOneByte(int in) {
    char c = 0;
    while (read(in, &c, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace

void waitForConsoleKey() {
    const int in = STDIN_FILENO;
    termios saved{};
    if (isatty(in) && tcgetattr(in, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(in, TCSANOW, &raw);
        readOneByte(in);
        tcsetattr(in, TCSANOW, &saved);
        return;
    }
    readOneByte(in);
}
