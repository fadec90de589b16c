#pragma once

#include <cstdint>
#include <QString>
#include <QStringView>

// The program counts in 16-bit signed integers that trap on overflow, as the
// stories and the store expect. Every conversion and product goes through here.
namespace int16 {

// Text to a 16-bit signed integer: optional blanks, an optional + or - sign,
// decimal digits, optional blanks. Nothing else is a number: fractions,
// hexadecimal and group separators are a type mismatch, as is an empty text.
// A value outside -32768..32767 is an overflow.
int16_t fromText(QStringView text);

// Whether fromText would accept the text (for checks that must not throw).
bool isNumber(QStringView text);

int16_t multiply(int a, int b); // throws Overflow outside the 16-bit range
int16_t negate(int value); // -(-32768) is an overflow
int16_t absolute(int value); // |-32768| is an overflow
int16_t add(int a, int b);

// Converts a double to the nearest 16-bit integer (halves to even), trapping
// on overflow.
int16_t fromDouble(double value);

// At least two digits: 7 -> "07", 123 -> "123", -2 -> "-02".
QString twoDigits(int value);
// The same digits added to the end of text, with no string of their own.
void appendTwoDigits(QString &text, int value);

} // namespace int16
