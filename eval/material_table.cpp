// The material table as the build computed it: the generator's output file
// (TOLM_MATERIAL_TABLE_FILE, set by the build) taken into the program's
// read-only data as it is, byte for byte.
#include "eval/material_table.h"

#ifndef TOLM_MATERIAL_TABLE_FILE
#error "the build names the generated material table in TOLM_MATERIAL_TABLE_FILE"
#endif

#if defined(_WIN32)
#define TOLM_READ_ONLY_SECTION ".section .rdata,\"dr\"\n"
#define TOLM_OBJECT_TYPE ""
#else
#define TOLM_READ_ONLY_SECTION ".section .rodata\n"
#define TOLM_OBJECT_TYPE ".type materialTable, @object\n"
#endif

// Aligned to a cache line, as an array of 8-byte entries read at random wants.
asm(TOLM_READ_ONLY_SECTION
    ".balign 64\n"
    ".globl materialTable\n" TOLM_OBJECT_TYPE
    "materialTable:\n"
    ".incbin \"" TOLM_MATERIAL_TABLE_FILE "\"\n"
    ".text\n");

// The file is checked at run time against a fresh computation (the tests); its
// size at least is fixed here.
static_assert(sizeof(MaterialEntry) * MaterialEntryCount == 7558272);
