/* The media block for Windows' object format (PE/COFF), which has no symbol types or sizes and no
   note sections, and whose 32-bit C names start with an underscore. */
#ifdef __i386__
#define OMBIX_C_NAME(name) _##name
#else
#define OMBIX_C_NAME(name) name
#endif
    .section .rdata$media, "dr"
    .balign 64
    .globl OMBIX_C_NAME(mediaBlock)
OMBIX_C_NAME(mediaBlock):
    .incbin MEDIA_BLOCK_FILE
    .globl OMBIX_C_NAME(mediaBlockEnd)
OMBIX_C_NAME(mediaBlockEnd):
