// The console key on POSIX systems: one byte of standard input, taken at once from a terminal
// (no line editing, no echo), or the next byte of whatever else standard input is.
#include <termios.h>
#include <unistd.h>

#include "driver.h"

void waitForConsoleKey() {
    const int in = STDIN_FILENO;
    termios saved{};
    if (isatty(in) && tcgetattr(in, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(in, TCSANOW, &raw);
        char c = 0;
        while (read(in, &c, 1) < 0) {
        }
        tcsetattr(in, TCSANOW, &saved);
        return;
    }
    char c = 0;
    while (read(in, &c, 1) < 0) {
    }
}
