// The console key of a failed music start, in a web page: the page has no console to type into,
// and a read of standard input there would open the browser's own input prompt, which holds the
// page until someone answers it. So there is nothing to wait for.
#include "driver.h"

void waitForConsoleKey() {}
