#include "tools/check/textchecks.h"

#include "story/messagetext.h"
#include "story/scenariocommand.h"
#include "story/textencoding.h"

#include <algorithm>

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

namespace {

QString codeOf(char32_t character)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString controlCharacterWarning(const QString &line)
{
    QStringList found;
    qsizetype count = 0;
    message::forEachCell(line, [&](char32_t character) {
        if (!message::drawsNothing(character))
            return;
        ++count;
        const QString name = codeOf(character);
        if (!found.contains(name))
            found << name;
    });
    if (count == 0)
        return {};
    constexpr qsizetype kNamed = 4;
    QString named = found.mid(0, kNamed).join(QStringLiteral(", "));
    if (found.size() > kNamed)
        named += QStringLiteral(", …");
    return QStringLiteral("the message holds %1 control character%2 (%3): the reader draws nothing for %4, but each "
                          "takes its cell and its pause; remove %4 or write what is meant to show")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(named)
        .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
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
    if (!textencoding::isUnmarkedUtf8(content))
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
