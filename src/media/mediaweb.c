/* The media block in the browser build: the site serves it as a file of its own (media.bin), and the
   page writes it here before the show starts. Zero-filled storage takes no room in the program. */
#include <emscripten.h>
#include <stddef.h>
#include <stdint.h>

uint8_t mediaBlock[MEDIA_BLOCK_SIZE];

EMSCRIPTEN_KEEPALIVE uint8_t* webMediaBlock(void) { return mediaBlock; }

EMSCRIPTEN_KEEPALIVE size_t webMediaBlockSize(void) { return sizeof mediaBlock; }
