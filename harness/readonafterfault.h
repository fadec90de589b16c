#pragma once

struct ProgramState;

// The reader ends at a fault; a check that reads on calls this first. A
// character list that broke off past the table's end keeps the slots it
// filled, so that later lookups stay in the table instead of failing at
// every character line again.
void readOnAfterFault(ProgramState &state);
