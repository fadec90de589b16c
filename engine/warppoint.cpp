#include "engine/warppoint.h"

#include "engine/storyfault.h"
#include "story/chapters.h"
#include "story/runtimeerror.h"
#include "story/scenariofile.h"
#include "story/storypath.h"

#include <QDir>

namespace {

std::optional<int16_t> chapterOf(const QString &file)
{
    const QString cleaned = QDir::cleanPath(file);
    for (int16_t chapter = chapters::kPrologue; chapter <= chapters::kEpilogue; ++chapter) {
        if (cleaned.compare(chapters::fileName(chapter), Qt::CaseInsensitive) == 0)
            return chapter;
    }
    return std::nullopt;
}

} // namespace

std::optional<WarpPoint> WarpPoint::parse(const QString &text, const QString &storyFolder, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        *problem = why;
        return std::nullopt;
    };
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool isNumber = false;
    const int line = colon > 0 ? text.mid(colon + 1).toInt(&isNumber) : 0;
    if (!isNumber)
        return fail(QStringLiteral("give FILE:LINE, as dat/r02:120"));
    const QString file = text.left(colon);
    const std::optional<int16_t> chapter = chapterOf(file);
    if (!chapter)
        return fail(QStringLiteral("%1 is not a chapter (dat/r00 to dat/r05)").arg(file));
    const QString name = chapters::fileName(*chapter);
    if (line < 1)
        return fail(QStringLiteral("lines are counted from 1"));

    // Counted with the reader's own line reader, so that the line numbers
    // are the ones the checker and the reader's reports give.
    ScenarioFile scenario;
    try {
        scenario.open(resolveStoryPath(storyFolder, name));
    } catch (const RuntimeError &error) {
        // With the reason, as the checker and the reader give it: a named
        // pipe, a file not readable for this user.
        return fail(name + QStringLiteral(" cannot be opened: ")
            + faultMessage(error.kind(), error.detail(), QString(), storyFolder));
    }
    int lines = 0;
    while (!scenario.atEnd() && lines < line) {
        scenario.readLine();
        ++lines;
    }
    if (lines < line)
        return fail(QStringLiteral("%1 has only %2 lines").arg(name).arg(lines));
    return WarpPoint { *chapter, line };
}
