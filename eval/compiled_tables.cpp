// The tables the build computes: the material table and the KPK table, each
// the writer's output file (named by the build in TOLM_MATERIAL_TABLE_FILE and
// TOLM_KPK_TABLE_FILE) taken into the program's read-only data byte for byte.
#include "eval/endgame.h"
#include "eval/material_table.h"
#include "generators/compiled_table.h"

#if !defined(TOLM_MATERIAL_TABLE_FILE) || !defined(TOLM_KPK_TABLE_FILE)
#error "the build names the generated tables in TOLM_MATERIAL_TABLE_FILE and TOLM_KPK_TABLE_FILE"
#endif

TOLM_COMPILED_TABLE("materialTable", TOLM_MATERIAL_TABLE_FILE);
TOLM_COMPILED_TABLE("KpkWins", TOLM_KPK_TABLE_FILE);

// The files are checked at run time against fresh computations (the tests);
// their sizes at least are fixed here.
static_assert(sizeof(MaterialEntry) * MaterialEntryCount == 7558272);
static_assert(sizeof(KpkWins) == 65536);
