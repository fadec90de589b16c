/*
 * Derives a chapter's file name, path and two kinds of label from its number alone, without
 * rejecting a number outside the story.
 */
#include "story/chapters.h"

#include "story/int16.h"
#include "story/storypath.h"

namespace chapters {

QString fileName(int16_t chapter)
{
    return QStringLiteral("dat/r") + int16::twoDigits(chapter);
}

QString filePath(const QString &storyFolder, int16_t chapter)
{
    return resolveStoryPath(storyFolder, fileName(chapter));
}

QString caption(int16_t chapter)
{
    // Only the epilogue has a word of its own here, so 0 gives "Chapter 0".
    return chapter == kEpilogue ? QStringLiteral("Epilogue") : QStringLiteral("Chapter %1").arg(chapter);
}

QString name(int16_t chapter, Language language)
{
    static const char *const japaneseNumerals[] = { "一", "二", "三", "四" };
    const bool japanese = language == Language::Japanese;
    if (chapter == kPrologue)
        return japanese ? QStringLiteral("序章") : QStringLiteral("prologue");
    if (chapter == kEpilogue)
        return japanese ? QStringLiteral("終章") : QStringLiteral("epilogue");
    // These bounds keep chapter - 1 inside the table: 4 reads index 3, while 6 or -1 falls through
    // to plain digits.
    if (japanese && chapter > kPrologue && chapter < kEpilogue)
        return QStringLiteral("第%1章").arg(QString::fromUtf8(japaneseNumerals[chapter - 1]));
    return japanese ? QStringLiteral("第%1章").arg(chapter) : QStringLiteral("chapter %1").arg(chapter);
}

} // namespace chapters
