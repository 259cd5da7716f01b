// Windows' sound drivers print nothing while SDL probes them.
#include "driverprobe.h"

void quietDriverProbe() {}

void endQuietDriverProbe() {}
