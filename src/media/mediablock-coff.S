/* The media block for Windows' object format (PE/COFF), which has no symbol types or sizes and no
   note sections, and whose 32-bit C names start with an underscore. */
#define OMBIX_JOIN2(a, b) a##b
#define OMBIX_JOIN(a, b) OMBIX_JOIN2(a, b)
#define OMBIX_C_NAME(name) OMBIX_JOIN(__USER_LABEL_PREFIX__, name)
    .section .rdata$media, "dr"
    .balign 64
    .globl OMBIX_C_NAME(mediaBlock)
OMBIX_C_NAME(mediaBlock):
    .incbin MEDIA_BLOCK_FILE
    .globl OMBIX_C_NAME(mediaBlockEnd)
OMBIX_C_NAME(mediaBlockEnd):
