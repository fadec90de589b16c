#include "harness/chapterdryrun.h"

#include "engine/readingengine.h"
#include "engine/storydriver.h"
#include "harness/headlessprogram.h"
#include "harness/unseenfrontend.h"
#include "settings/settingsroutines.h"

#include <QDir>

QString StoryFault::report() const
{
    // Joined piece by piece: a line of the story may itself hold "%1".
    return file + QLatin1Char(':') + QString::number(line) + QStringLiteral(": error: ")
        + quotedPiece(message, 2 * kQuoteLimit) + QStringLiteral("\n    ") + quotedPiece(lineText) + QLatin1Char('\n');
}

QString faultMessage(ErrorKind kind, QString detail, const QString &lineText, const QString &storyFolder)
{
    detail.replace(storyFolder + QLatin1Char('/'), QString());
    QString message = errorKindText(kind);
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;
    const QChar key = lineText.isEmpty() ? QChar() : lineText.front();
    if (key == u'0' && kind == ErrorKind::Overflow)
        message += QStringLiteral(" (a pause lasts 1 to 32 seconds)");
    else if ((key == u'8' || key == u'9') && lineText.size() >= 2)
        message += QStringLiteral(" (a message is a balloon digit, a comma, the speaker and its lines)");
    return message;
}

ChapterDryRun dryRunChapter(const QString &storyFolder, int chapter, const QString &heroName)
{
    HeadlessProgram tool(storyFolder, HeadlessProgram::Events::Ignored);
    tool.useStageMaskColor();
    ReaderSettings &settings = tool.settings();
    resetSettings(settings);
    settings.currentChapter = int16_t(chapter);
    settings.heroName = heroName;
    // Whole lines at once: the typewriter's pace changes nothing that can fail.
    settings.typingSpeed = 3;
    UnseenFrontEnd frontEnd(tool.program);
    ReadingEngine engine(tool.program.programState, tool.program.services, frontEnd);

    ChapterDryRun run;
    StoryDriver(engine, StoryDriver::Scope::OneChapter).run([&run](const ReadingStop &stop) {
        if (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)
            run.stops.push_back(stop);
        return true;
    });
    if (!tool.errors.errors.empty()) {
        const RuntimeError &error = tool.errors.errors.front();
        const ScenarioLocation &where = error.location();
        run.fault = StoryFault { QDir(storyFolder).relativeFilePath(where.file), where.lineNumber, where.lineText,
            faultMessage(error.kind(), error.detail(), where.lineText, storyFolder) };
    }
    return run;
}
