// TOLM_COMPILED_TABLE: a global symbol at the start of a file's bytes, taken
// into the program's read-only data and aligned to a cache line. Used only in
// files compiled to plain objects: a link-time-optimisation object would hide
// the symbol, defined in assembly, from the library's index.
#pragma once

#if defined(_WIN32)
#define TOLM_READ_ONLY_SECTION ".section .rdata,\"dr\"\n"
#define TOLM_OBJECT_TYPE(symbol) ""
#else
#define TOLM_READ_ONLY_SECTION ".section .rodata\n"
#define TOLM_OBJECT_TYPE(symbol) ".type " symbol ", @object\n"
#endif

#define TOLM_COMPILED_TABLE(symbol, file)                                                           \
    asm(TOLM_READ_ONLY_SECTION ".balign 64\n.globl " symbol "\n" TOLM_OBJECT_TYPE(symbol) symbol \
        ":\n.incbin \"" file "\"\n.text\n")
