// ombix: takes no arguments, reads no configuration, writes no files.
#include "driver.h"

int main() { return runShow(); }
