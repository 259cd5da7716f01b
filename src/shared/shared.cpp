/*
 * Defines the shared framebuffer pointer, null until it is set.
 */
#include "shared.h"

PackedColor* framebuffer = nullptr;
