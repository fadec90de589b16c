#include "tools/check/textchecks.h"

#include "story/scenariocommand.h"

#include <QStringDecoder>

namespace textchecks {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

bool isCommandKey(QChar c)
{
    return ScenarioCommand::kindOfKey(c) != ScenarioCommand::Kind::Nothing;
}

// A full-width letter, digit or comma as its half-width form; any other
// character as it is.
QChar halfWidth(QChar c)
{
    return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E ? QChar(c.unicode() - 0xFEE0) : c;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

QString unknownKeyWarning(const QString &line)
{
    if (line.isEmpty() || isCommandKey(line.front()))
        return {};
    const QChar key = halfWidth(line.front());
    if (!isAsciiLetterOrDigit(key))
        return {};
    const QChar meant = key.toUpper();
    // A word of a note starts with a letter too; a key followed by a comma,
    // or standing alone as A and C to E do, is written as a command.
    const bool commandLike = line.size() == 1 ? isCommandKey(meant) : halfWidth(line[1]) == u',';
    if (!commandLike)
        return {};
    QString text = QStringLiteral("\"%1\" is no command key, so the reader takes the line for a comment and skips it; "
                                  "the keys are 0 to 9 and A to E, half-width and in capitals")
                       .arg(line.front());
    if (isCommandKey(meant))
        text += QStringLiteral(": write \"%1\" if the line is meant as a command").arg(meant);
    return text;
}

QString blankBeforeKeyWarning(const QString &line)
{
    qsizetype first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    if (first == 0 || first == line.size() || !isCommandKey(line[first]))
        return {};
    // "B" or "8" alone after a blank may be a word of a note; a key
    // followed by the comma the commands are written with is a command.
    if (first + 1 < line.size() && line[first + 1] != u',')
        return {};
    return QStringLiteral("the line starts with a blank, so the reader takes it for a comment and skips it; remove "
                          "the blank if \"%1\" is meant as a command")
        .arg(line.mid(first));
}

QString splitMessageWarning(const QStringList &elements)
{
    for (qsizetype i = 2; i < elements.size(); ++i) {
        if (!elements[i].isEmpty() && isBlank(elements[i].front()))
            return QStringLiteral("message line %1 starts with a blank: an ASCII comma \",\" probably split a line "
                                  "in two; write \"、\" or \"，\" for a comma inside a line")
                .arg(i);
    }
    return {};
}

QString utf8WithoutMarkWarning(const QByteArray &content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        return {};
    bool beyondAscii = false;
    for (const char byte : content) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            beyondAscii = true;
            break;
        }
    }
    if (!beyondAscii)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(content);
    if (utf8.hasError())
        return {};
    return QStringLiteral("the file is UTF-8 without a byte-order mark, so the reader reads it as CP932 and shows "
                          "garbled text; save it as \"UTF-8 with BOM\", or as CP932 (Shift-JIS)");
}

} // namespace textchecks

namespace textchecks {

QString letterCaseWarning(const QString &asWritten, const QString &found)
{
    return QStringLiteral("%1 is found only by ignoring letter case, as %2: this reader finds it, but other programs "
                          "on a system that matches letter case exactly will not (an archive tool, a web server, the "
                          "reader of another platform); rename the file or the line so that both match")
        .arg(asWritten, found);
}

} // namespace textchecks
