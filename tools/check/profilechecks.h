#pragma once

#include "tools/check/finding.h"

#include <vector>

struct Program;

// Checks profile.txt of the program's story folder, when there is one, with
// the profile window's own labels: text in neither UTF-8 nor CP932, numbers
// that no label shows, and lines longer than their label, which the window
// cuts off at the left (the labels are right-aligned).
std::vector<Finding> checkProfileText(Program &program);
