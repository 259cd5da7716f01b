// The console key on Windows: one key of the console, taken at once without echo, or the next
// byte of standard input when that is a pipe or a file.
#include <conio.h>
#include <io.h>

#include <cstdio>

#include "driver.h"

void waitForConsoleKey() {
    if (_isatty(_fileno(stdin))) {
        _getch();
        return;
    }
    char c = 0;
    _read(_fileno(stdin), &c, 1);
}
