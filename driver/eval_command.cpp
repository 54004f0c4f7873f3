// The "eval" command: the static evaluation of the current position, for people and tests.
#include "driver/eval_command.h"

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/material_table.h"
#include "platform/output.h"

void evalCommand() {
    evaluate();
    int eval = currentState->side == White ? currentState->evaluation : -currentState->evaluation;
    writeOutput("Evaluation: %d\n", eval);
    const MaterialEntry* entry = lookupMaterial(currentState->materialIndex);
    if (entry)
        writeOutput("Material entry: phase %d, white scale %d, black scale %d\n", entry->phase, entry->whiteScale,
                    entry->blackScale);
    else
        writeOutput("Material entry: none, piece counts outside the table, material counted\n");
}
