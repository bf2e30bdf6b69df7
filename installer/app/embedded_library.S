/* The driver-install library, carried inside the installer as its raw data resource.
   KV_EMBEDDED_LIBRARY names the library file the build has just made. */
        .section .rodata.kv_embedded_library, "a"
        .balign 64
        .globl  kEmbeddedLibraryBegin
        .hidden kEmbeddedLibraryBegin
kEmbeddedLibraryBegin:
        .incbin KV_EMBEDDED_LIBRARY
        .globl  kEmbeddedLibraryEnd
        .hidden kEmbeddedLibraryEnd
kEmbeddedLibraryEnd:

        .section .note.GNU-stack, "", @progbits
