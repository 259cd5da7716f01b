/* The media block, linked in whole from the media.bin the build generated. */
    .section .rodata.media, "a"
    .balign 64
    .globl mediaBlock
    .type mediaBlock, @object
mediaBlock:
    .incbin MEDIA_BLOCK_FILE
    .globl mediaBlockEnd
    .type mediaBlockEnd, @object
mediaBlockEnd:
    .size mediaBlock, mediaBlockEnd - mediaBlock
    .section .note.GNU-stack, "", @progbits
