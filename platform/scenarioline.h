#pragma once

#include <cstdint>
#include <QString>

// A scenario line is a command key, one skipped character and the argument.
namespace scenario {

// The argument: the line from its third character on, unchanged. A line of a
// single character has no room for the skipped one, which is an invalid call.
QString argumentOf(const QString &line);

// The argument read as a 16-bit number (type mismatch or overflow otherwise).
int16_t numberOf(const QString &line);

} // namespace scenario
