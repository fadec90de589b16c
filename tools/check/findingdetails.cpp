#include "tools/check/findingdetails.h"

#include "story/messagetext.h"
#include "story/runtimeerror.h"
#include "story/scenariocommand.h"

#include <array>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace findingdetails {

namespace {

struct Pattern {
    const char *code;
    const char *expression;
};

// The warnings' texts, each recognised by the words that only it uses.
constexpr std::array kWarnings {
    Pattern { "blank-before-key", "^the line starts with a blank" },
    Pattern { "undecodable-bytes", "^the line holds bytes that are not valid" },
    Pattern { "control-character", "^the message holds \\d+ control character" },
    Pattern { "empty-pause", "^a pause of .* does nothing" },
    Pattern { "missing-sound", "^the sound file .* cannot be found" },
    Pattern { "unplayable-sound", "the reader cannot play it" },
    Pattern { "letter-case", "is found only by ignoring letter case" },
    Pattern { "picture-size", " pixels, not the .* it is drawn as" },
    Pattern { "key-fringe", " pixels near the key colour " },
    Pattern { "character-not-in-table", "is not in the character table" },
    Pattern { "table-from-chapter-before", "is in the character table only as the chapter before left it" },
    Pattern { "balloon-off-stage", "^balloon slot .* off the stage" },
    Pattern { "line-cut-off", "^message line \\d+ is cut off" },
    Pattern { "split-message", "^message line \\d+ starts with a blank" },
    Pattern { "too-many-lines", "^the message has \\d+ lines" },
    Pattern { "utf8-without-mark", "UTF-8 without a byte-order mark" },
    Pattern { "profile-encoding", "^the file is neither valid UTF-8 nor valid CP932" },
    Pattern { "profile-number", "^no label of the profile page shows" },
    Pattern { "profile-width", "^the text of label .* pixels wide" },
    Pattern { "unencodable-character", "^the character .* has no CP932 form" },
};

constexpr std::array kErrorKinds { ErrorKind::InvalidCall, ErrorKind::TypeMismatch, ErrorKind::Overflow,
    ErrorKind::SubscriptOutOfRange, ErrorKind::FileNotFound, ErrorKind::InvalidPicture };

QString errorCode(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InvalidCall:
        return QStringLiteral("invalid-call");
    case ErrorKind::TypeMismatch:
        return QStringLiteral("type-mismatch");
    case ErrorKind::Overflow:
        return QStringLiteral("overflow");
    case ErrorKind::SubscriptOutOfRange:
        return QStringLiteral("subscript-out-of-range");
    case ErrorKind::FileNotFound:
        return QStringLiteral("file-not-found");
    case ErrorKind::InvalidPicture:
        return QStringLiteral("invalid-picture");
    }
    return QStringLiteral("error");
}

// Where the n-th (1-based) line after the speaker of a message stands in its
// chapter line "8,s,speaker,line,...", split as the typewriter splits it;
// the speaker's place for 0, the line's end for a line it does not have.
Span messageLine(const QString &lineText, int n)
{
    const Span end { int(lineText.size()), int(lineText.size()) };
    const ScenarioCommand command = ScenarioCommand::parse(lineText);
    const ScenarioCommand::Kind kind = command.kind();
    if (command.fault() || (kind != ScenarioCommand::Kind::WaitingMessage && kind != ScenarioCommand::Kind::Message))
        return end;
    const ScenarioCommand::Message &message = command.message();
    // The pieces are views into the body, which runs to the line's end.
    const QStringView body = message.body();
    const auto spanOf = [&](QStringView piece) {
        const int start = int(lineText.size() - body.size() + (piece.constData() - body.constData()));
        return Span { start, start + int(piece.size()) };
    };
    if (n == 0)
        return body.isEmpty() ? end : spanOf(message.speaker());
    int element = 0;
    for (const QStringView line : message.lines()) {
        if (++element == n)
            return spanOf(line);
    }
    return end;
}

int numberAfter(const QString &message, const QString &words)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QRegularExpression::escape(words) + QStringLiteral(" (\\d+)")).match(message);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

Span wholeLine(const QString &lineText)
{
    int first = 0;
    while (first < lineText.size() && lineText[first].isSpace())
        ++first;
    return { first == lineText.size() ? 0 : first, int(lineText.size()) };
}

Span argument(const QString &lineText)
{
    return lineText.size() > 2 ? Span { 2, int(lineText.size()) } : wholeLine(lineText);
}

} // namespace

QString code(const Finding &finding)
{
    if (finding.severity == Finding::Severity::Error) {
        if (finding.line == 0)
            return QStringLiteral("missing-chapter");
        for (const ErrorKind kind : kErrorKinds) {
            if (finding.message.startsWith(errorKindText(kind)))
                return errorCode(kind);
        }
    }
    for (const Pattern &pattern : kWarnings) {
        if (QRegularExpression(QString::fromLatin1(pattern.expression)).match(finding.message).hasMatch())
            return QString::fromLatin1(pattern.code);
    }
    return finding.severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QString hint(const Finding &finding)
{
    // The checks give their advice last, after a semicolon, or for a fault
    // in parentheses at the end.
    const qsizetype semicolon = finding.message.lastIndexOf(QStringLiteral("; "));
    if (semicolon >= 0)
        return finding.message.mid(semicolon + 2);
    if (finding.severity == Finding::Severity::Error && finding.message.endsWith(u')')) {
        const qsizetype open = finding.message.lastIndexOf(QStringLiteral(" ("));
        if (open >= 0)
            return finding.message.mid(open + 2).chopped(1);
    }
    return {};
}

Span span(const Finding &finding)
{
    const QString &text = finding.lineText;
    if (finding.line == 0 || text.isEmpty())
        return {};
    const QString findingCode = code(finding);
    if (findingCode == QLatin1String("blank-before-key"))
        return { 0, wholeLine(text).start };
    if (findingCode == QLatin1String("undecodable-bytes")) {
        const qsizetype bad = text.indexOf(QChar(0xFFFD));
        if (bad >= 0)
            return { int(bad), int(bad) + 1 };
    }
    if (findingCode == QLatin1String("control-character")) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (message::drawsNothing(text[i].unicode()))
                return { int(i), int(i) + 1 };
        }
    }
    if (findingCode == QLatin1String("balloon-off-stage"))
        return { 2, 3 };
    if (findingCode == QLatin1String("line-cut-off")) {
        const Span line = messageLine(text, numberAfter(finding.message, QStringLiteral("message line")));
        // With the hero's name put in, the cells no longer match the
        // characters one for one; the whole message line is marked then.
        const QString shown = text.mid(line.start, line.end - line.start);
        if (shown.contains(message::kHeroMark) || line.end - line.start <= message::kWholeCells)
            return line;
        return { line.start + message::kWholeCells, line.end };
    }
    if (findingCode == QLatin1String("split-message")) {
        // The comma that ended the line before.
        const Span line = messageLine(text, numberAfter(finding.message, QStringLiteral("message line")));
        return { line.start - 1, line.start };
    }
    if (findingCode == QLatin1String("too-many-lines")) {
        const Span fifth = messageLine(text, message::kWholeLines + 1);
        return { fifth.start, int(text.size()) };
    }
    if (finding.severity == Finding::Severity::Error) {
        // A fault quotes the piece it could not take.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch &match : quoted.globalMatch(finding.message)) {
            const qsizetype at = text.indexOf(match.captured(1), 2);
            if (at >= 0)
                return { int(at), int(at + match.capturedLength(1)) };
        }
    }
    if (finding.file.endsWith(QLatin1String("profile.txt")))
        return wholeLine(text);
    return argument(text);
}

QByteArray jsonLine(const Finding &finding)
{
    const Span where = span(finding);
    const bool atLine = finding.line > 0;
    const QJsonObject object {
        { QStringLiteral("file"), finding.file },
        { QStringLiteral("line"), finding.line },
        { QStringLiteral("column"), atLine ? where.start + 1 : 0 },
        { QStringLiteral("endColumn"), atLine ? where.end + 1 : 0 },
        { QStringLiteral("severity"),
            finding.severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning") },
        { QStringLiteral("code"), code(finding) },
        { QStringLiteral("message"), quotedPiece(finding.message, 2 * kQuoteLimit) },
        { QStringLiteral("hint"), hint(finding) },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace findingdetails
