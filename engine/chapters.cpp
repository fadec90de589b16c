/*
 * Turns a chapter number into its file name under dat and its caption, where the epilogue shows no
 * number.
 */
#include "engine/chapters.h"

#include "platform/int16.h"

namespace chapters {

QString fileName(int16_t chapter)
{
    return QStringLiteral("dat/r") + int16::twoDigits(chapter);
}

QString caption(int16_t chapter)
{
    return chapter == kEpilogue ? QStringLiteral("Epilogue") : QStringLiteral("Chapter %1").arg(chapter);
}

} // namespace chapters
