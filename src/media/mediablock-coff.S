/* The media block for Windows' object format (PE/COFF), which has no symbol types or sizes and no
   note sections. C names get the target's label prefix, which the compiler defines: none on x86-64,
   an underscore on 32-bit x86. */
#define OMBIX_PASTE(prefix, name) prefix##name
#define OMBIX_PREFIXED(prefix, name) OMBIX_PASTE(prefix, name)
#define OMBIX_C_NAME(name) OMBIX_PREFIXED(__USER_LABEL_PREFIX__, name)
    .section .rdata$media, "dr"
    .balign 64
    .globl OMBIX_C_NAME(mediaBlock)
OMBIX_C_NAME(mediaBlock):
    .incbin MEDIA_BLOCK_FILE
    .globl OMBIX_C_NAME(mediaBlockEnd)
OMBIX_C_NAME(mediaBlockEnd):
