#include "engine/storyfault.h"

#include <QDir>

StoryFault StoryFault::of(const RuntimeError &error, const QString &storyFolder)
{
    const ScenarioLocation &where = error.location();
    return { QDir(storyFolder).relativeFilePath(where.file), where.lineNumber, where.lineText,
        faultMessage(error.kind(), error.detail(), where.lineText, storyFolder) };
}

QString StoryFault::report() const
{
    // Joined piece by piece: a line of the story may itself hold "%1". A
    // fault in opening a chapter has no line: only its file is named.
    const QString report = file + (line > 0 ? QLatin1Char(':') + QString::number(line) : QString())
        + QStringLiteral(": error: ") + quotedPiece(message, 2 * kQuoteLimit) + QLatin1Char('\n');
    return line > 0 ? report + QStringLiteral("    ") + quotedPiece(lineText) + QLatin1Char('\n') : report;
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
