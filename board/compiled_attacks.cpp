// The sliding attack table the build computes (named by the build in
// TOLM_SLIDER_TABLE_FILE), taken into the program's read-only data byte for
// byte: no process fills it at its start, and every process of the engine
// reads the same pages of the program's file.
#include "board/tables_build.h"
#include "generators/compiled_table.h"

#if !defined(TOLM_SLIDER_TABLE_FILE)
#error "the build names the generated table in TOLM_SLIDER_TABLE_FILE"
#endif

TOLM_COMPILED_TABLE("compiledSliderAttacks", TOLM_SLIDER_TABLE_FILE);
