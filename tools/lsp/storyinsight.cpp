#include "tools/lsp/storyinsight.h"

#include "media/wavfile.h"
#include "settings/programstate.h"
#include "stage/picturefiles.h"
#include "story/messagetext.h"
#include "story/scenariocommand.h"
#include "story/storypath.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

namespace storyinsight {

namespace {

struct CommandHelp {
    char key;
    const char *meaning;
};

// One entry a key, in the author's guide's words.
constexpr CommandHelp kCommands[] = {
    { '0', "a pause of the given seconds (1 to 32)" },
    { '1', "a sound effect from snd/; reading waits until it has ended" },
    { '2', "a sound effect from snd/; reading goes on while it plays" },
    { '3', "the background img/backNN; -1 a black stage, 0 a white one" },
    { '4',
        "the event picture img/ribentNN over the whole stage; -n with its key colour transparent; 0 the background "
        "again" },
    { '5', "a character of the table in the left column; a negative id mirrors it, 0 clears the column" },
    { '6', "a character of the table in the middle column; a negative id mirrors it, 0 clears the column" },
    { '7', "a character of the table in the right column; a negative id mirrors it, 0 clears the column" },
    { '8',
        "a message that waits for the reader: the balloon's column (1 to 3), the speaker, then up to four lines of "
        "35 characters; every \"＠\" is the hero's name" },
    { '9', "a message that does not wait: the balloon's column, the speaker and the lines" },
    { 'A', "a black stage and an empty message area" },
    { 'B',
        "the character table: loads the characters' pictures, at most 21 (ids below 40 img/edNN, 40 to 99 "
        "img/oaNN, 100 to 299 img/luNN, 300 and up img/ohNN)" },
    { 'C', "asks the reader for the hero's name" },
    { 'D', "shows the chapter caption" },
    { 'E', "hides the chapter caption" },
};

QString pictureOf(QChar key, const QString &item)
{
    bool ok = false;
    const int n = item.trimmed().toInt(&ok);
    if (!ok)
        return {};
    const int16_t id = int16_t(std::abs(n));
    switch (key.toLatin1()) {
    case '3':
        return n > 0 ? backgroundFile(n) : QString();
    case '4':
        return id != 0 ? eventPictureFile(id) : QString();
    case '5':
    case '6':
    case '7':
    case 'B':
        return id != 0 ? characterFile(id) : QString();
    default:
        return {};
    }
}

// The comma-separated item of the argument under column, and where it starts.
QString itemAt(const QString &line, int column, int *start = nullptr)
{
    if (line.size() < 2)
        return {};
    int from = 2;
    for (;;) {
        const qsizetype comma = line.indexOf(u',', from);
        const int end = comma < 0 ? int(line.size()) : int(comma);
        if (column <= end || comma < 0) {
            if (start)
                *start = from;
            return line.mid(from, end - from);
        }
        from = end + 1;
    }
}

QString relativeFile(const QString &line, int column)
{
    if (line.size() < 3)
        return {};
    const QChar key = line.front();
    if (key == u'1' || key == u'2')
        return QStringLiteral("snd/") + line.mid(2);
    const QString item = key == u'B' ? itemAt(line, column) : line.mid(2);
    return pictureOf(key, item);
}

QString bytesText(qint64 bytes)
{
    return QLocale::c().toString(bytes) + QStringLiteral(" bytes");
}

QString describeFile(const QString &storyFolder, const QString &relative)
{
    const QString path = resolveStoryPath(storyFolder, relative);
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("`%1`: no such file").arg(relative);
    const QString shown = QDir(storyFolder).relativeFilePath(path);
    if (relative.startsWith(QLatin1String("snd/"))) {
        WavFile::Error error {};
        const std::optional<WavFile> sound = WavFile::load(path, &error);
        if (!sound)
            return QStringLiteral("`%1`: %2, %3").arg(shown, bytesText(info.size()), WavFile::errorText(error));
        return QStringLiteral("`%1`: WAVE, %2 Hz, %3, %4 ms, %5")
            .arg(shown)
            .arg(sound->sampleRate())
            .arg(sound->channels() == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
            .arg(sound->durationMs())
            .arg(bytesText(info.size()));
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const QString format = QString::fromLatin1(reader.format()).toUpper();
    if (format.isEmpty() || !size.isValid())
        return QStringLiteral("`%1`: %2, no picture the reader can read").arg(shown, bytesText(info.size()));
    return QStringLiteral("`%1`: %2 × %3 %4, %5")
        .arg(shown)
        .arg(size.width())
        .arg(size.height())
        .arg(format, bytesText(info.size()));
}

// The speaker and the lines of a message line with the default hero name
// put in, as the reader splits them; none for a line that holds no message.
QStringList messageElements(const QString &line)
{
    using Kind = ScenarioCommand::Kind;
    const Kind kind = line.isEmpty() ? Kind::Nothing : ScenarioCommand::kindOfKey(line.front());
    if (kind != Kind::WaitingMessage && kind != Kind::Message)
        return {};
    const ScenarioCommand command = ScenarioCommand::parse(line);
    if (command.fault())
        return {};
    const ScenarioCommand::Message &message = command.message();
    if (message.body().isEmpty())
        return {};
    QStringList elements { message::withHeroName(message.speaker().toString(), kDefaultHeroName) };
    for (const QStringView written : message.lines())
        elements << message::withHeroName(written.toString(), kDefaultHeroName);
    return elements;
}

QString shownMessage(const QString &line)
{
    const QStringList elements = messageElements(line);
    if (elements.isEmpty())
        return {};
    QString shown = QStringLiteral("\n\n**%1**\n\n```text\n")
                        .arg(elements.front().isEmpty() ? QStringLiteral("(narration)") : elements.front());
    for (qsizetype i = 1; i < elements.size(); ++i) {
        const QString &element = elements[i];
        if (i > message::kWholeLines) {
            shown += QStringLiteral("(not shown) ") + element + u'\n';
            continue;
        }
        shown += element.left(message::kWholeCells);
        if (element.size() > message::kWholeCells)
            shown += QStringLiteral(" ⟨cut off: ") + element.mid(message::kWholeCells) + QStringLiteral("⟩");
        shown += u'\n';
    }
    return shown + QStringLiteral("```");
}

std::vector<Completion> pictureNumbers(const QString &storyFolder, QChar key)
{
    // Which files a key's numbers name, and the id each number is.
    struct Family {
        const char *prefix;
        int firstId;
    };
    std::vector<Family> families;
    if (key == u'3')
        families = { { "back", 0 } };
    else if (key == u'4')
        families = { { "ribent", 0 } };
    else
        families = { { "ed", 0 }, { "oa", 40 }, { "lu", 100 }, { "oh", 300 } };

    std::vector<Completion> found;
    const QDir pictures(resolveStoryPath(storyFolder, QStringLiteral("img")));
    for (const QString &name : pictures.entryList(QDir::Files, QDir::Name)) {
        for (const Family &family : families) {
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("^%1(\\d+)$").arg(QLatin1String(family.prefix)),
                    QRegularExpression::CaseInsensitiveOption)
                      .match(name);
            if (!match.hasMatch())
                continue;
            const int id = family.firstId + match.captured(1).toInt();
            // Only the name the reader makes of the number finds the file.
            if (pictureOf(key, QString::number(id)).compare(QStringLiteral("img/") + name, Qt::CaseInsensitive) != 0)
                continue;
            found.push_back(
                { QString::number(id), QStringLiteral("img/") + name, QString::number(id), Completion::Kind::Number });
        }
    }
    std::sort(found.begin(), found.end(),
        [](const Completion &a, const Completion &b) { return a.label.toInt() < b.label.toInt(); });
    return found;
}

} // namespace

QString commandMeaning(QChar key)
{
    for (const CommandHelp &command : kCommands) {
        if (key == QLatin1Char(command.key))
            return QString::fromUtf8(command.meaning);
    }
    return {};
}

QString fileAt(const QString &storyFolder, const QString &line, int column)
{
    const QString relative = relativeFile(line, column);
    if (relative.isEmpty())
        return {};
    const QString path = resolveStoryPath(storyFolder, relative);
    return QFileInfo(path).isFile() ? path : QString();
}

QString hover(const QString &storyFolder, const QString &line, int column)
{
    if (line.isEmpty())
        return {};
    const QString meaning = commandMeaning(line.front());
    if (meaning.isEmpty())
        return {};
    QString text = QStringLiteral("`%1`: %2").arg(line.front(), meaning);
    const QChar key = line.front();
    if (key == u'8' || key == u'9')
        return text + shownMessage(line);
    const QString relative = relativeFile(line, column);
    if (!relative.isEmpty())
        text += QStringLiteral("\n\n") + describeFile(storyFolder, relative);
    return text;
}

std::vector<Completion> completions(const QString &storyFolder, const QString &prefix)
{
    if (prefix.isEmpty()) {
        std::vector<Completion> keys;
        for (const CommandHelp &command : kCommands) {
            const QString key(QLatin1Char(command.key));
            keys.push_back({ key, QString::fromUtf8(command.meaning),
                command.key >= 'A' && command.key != 'B' ? key : key + u',', Completion::Kind::Command });
        }
        return keys;
    }
    static const QRegularExpression pictureItem(QStringLiteral("^(?:[3-7],-?|B,(?:[^,]*,)*-?)\\d*$"));
    if (pictureItem.match(prefix).hasMatch())
        return pictureNumbers(storyFolder, prefix.front());
    static const QRegularExpression soundItem(QStringLiteral("^[12],[^,]*$"));
    if (soundItem.match(prefix).hasMatch()) {
        std::vector<Completion> sounds;
        const QDir folder(resolveStoryPath(storyFolder, QStringLiteral("snd")));
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            sounds.push_back({ name, QStringLiteral("snd/") + name, name, Completion::Kind::File });
        return sounds;
    }
    return {};
}

std::vector<MessageEntry> messages(const QString &chapterText)
{
    std::vector<MessageEntry> entries;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = chapterText.split(lineEnd);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const QStringList elements = messageElements(line);
        if (elements.isEmpty())
            continue;
        entries.push_back(
            { int(n), int(line.size()), elements.front(), elements.size() > 1 ? elements[1] : QString() });
    }
    return entries;
}

} // namespace storyinsight
