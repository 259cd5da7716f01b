// Around SDL's probe of its audio drivers: what the system's own sound libraries would print about
// a machine without a sound card is kept off standard error. One small file per platform.
#pragma once

void quietDriverProbe();
// Puts back what quietDriverProbe changed.
void endQuietDriverProbe();
