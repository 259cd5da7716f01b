/*
 * Storage for the shared music clock, its sample window and a getter.
 */
#include "musicclock.h"

float musicTime = 0.0f;
int16_t sampleWindow[sampleWindowLength];

float getMusicTime() { return musicTime; }
