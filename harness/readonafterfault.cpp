/*
 * Lowers lastCharacterSlot to the table's last index: with 10 ids, 12 becomes 9.
 */
#include "harness/readonafterfault.h"

#include "settings/programstate.h"

void readOnAfterFault(ProgramState &state)
{
    const int lastSlot = int(state.characterIds.size()) - 1;
    if (state.lastCharacterSlot > lastSlot)
        state.lastCharacterSlot = int16_t(lastSlot);
}
