/*
 * Arithmetic runs in long long and is narrowed by checked, which throws an Overflow error instead
 * of wrapping. Text goes through parse, which reports bad syntax by its return value and a number
 * out of range by a flag, so fromText can throw a different error for each and isNumber can answer
 * without throwing. The digit functions go the other way and take any int.
 */
#include "story/int16.h"

#include "story/runtimeerror.h"

#include <cmath>

namespace int16 {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

// Returns false for a text that is no number at all; sets overflow when it
// is one but lies outside the 16-bit range.
bool parse(QStringView text, int &value, bool &overflow)
{
    overflow = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long magnitude = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        // Growth stops once magnitude passes 100000, so it never exceeds 1000009 and cannot
        // overflow however many digits follow. That is still out of range with either sign, and
        // the loop goes on consuming digits so that what follows them is checked too.
        if (magnitude <= 100000)
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    if (i == digitsStart)
        return false;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    // The sign is applied before the range test because the range is lopsided: "-32768" passes,
    // "32768" overflows.
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT16_MIN || signedValue > INT16_MAX) {
        overflow = true;
        return true;
    }
    value = static_cast<int>(signedValue);
    return true;
}

int16_t checked(long long value)
{
    if (value < INT16_MIN || value > INT16_MAX)
        throw RuntimeError(ErrorKind::Overflow, QStringLiteral("%1 does not fit in 16 bits").arg(value));
    return static_cast<int16_t>(value);
}

} // namespace

int16_t fromText(QStringView text)
{
    int value = 0;
    bool overflow = false;
    if (!parse(text, value, overflow))
        throw RuntimeError(
            ErrorKind::TypeMismatch, QStringLiteral("\"%1\" is not a number").arg(quotedPiece(text.toString())));
    if (overflow)
        throw RuntimeError(
            ErrorKind::Overflow, QStringLiteral("\"%1\" does not fit in 16 bits").arg(quotedPiece(text.toString())));
    return static_cast<int16_t>(value);
}

bool isNumber(QStringView text)
{
    int value = 0;
    bool overflow = false;
    return parse(text, value, overflow) && !overflow;
}

int16_t multiply(int a, int b)
{
    return checked(static_cast<long long>(a) * b);
}

int16_t negate(int value)
{
    return checked(-static_cast<long long>(value));
}

int16_t absolute(int value)
{
    return checked(value < 0 ? -static_cast<long long>(value) : value);
}

int16_t add(int a, int b)
{
    return checked(static_cast<long long>(a) + b);
}

int16_t fromDouble(double value)
{
    // Halves round to even, so -32768.5 still gives -32768 but 32767.5 would give 32768; hence <
    // below and >= above. NaN and huge values must be stopped before the cast, where they would be
    // undefined behaviour.
    if (std::isnan(value) || value < INT16_MIN - 0.5 || value >= INT16_MAX + 0.5)
        throw RuntimeError(ErrorKind::Overflow, QStringLiteral("%1 does not fit in 16 bits").arg(value));
    return checked(static_cast<long long>(std::nearbyint(value)));
}

QString twoDigits(int value)
{
    QString text;
    appendTwoDigits(text, value);
    return text;
}

void appendTwoDigits(QString &text, int value)
{
    char digits[24];
    int count = 0;
    // Widened before negating, as the lowest int has no positive counterpart in int.
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Digits are stored lowest first and read back from the end, so this zero comes out in front:
    // 7 is stored as '7', '0' and gives "07".
    if (count < 2)
        digits[count++] = '0';
    text.reserve(text.size() + count + 1);
    if (value < 0)
        text += u'-';
    while (count > 0)
        text += QLatin1Char(digits[--count]);
}

} // namespace int16
