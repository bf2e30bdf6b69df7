/* The driver-install library, carried inside the installer as its raw data resource.
   KV_EMBEDDED_LIBRARY names the library file the build has just made. */
        .section .rodata.kv_embedded_library, "a"
        .balign 64
        .globl  kv_embedded_library_begin
        .hidden kv_embedded_library_begin
kv_embedded_library_begin:
        .incbin KV_EMBEDDED_LIBRARY
        .globl  kv_embedded_library_end
        .hidden kv_embedded_library_end
kv_embedded_library_end:

        .section .note.GNU-stack, "", @progbits
