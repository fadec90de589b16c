#include "tools/check/storychecker.h"

#include "platform/int16.h"
#include "platform/runtimeerror.h"
#include "platform/scenariofile.h"
#include "platform/scenarioline.h"
#include "platform/storypath.h"
#include "platform/wavfile.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"
#include "tools/common/toolprogram.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr int kFirstChapter = 0;
constexpr int kLastChapter = 5;

// What the text surface holds: 35 whole cells to a line and four whole
// lines; a fifth line shows its top half and the ones after it nothing.
constexpr int kWholeCells = MessageWindow::kClipRight / MessageWindow::kCellWidth;
constexpr int kWholeLines = MessageWindow::kClipBottom / MessageWindow::kLineHeight;

const QChar kHeroMark(0xFF20); // "＠"
const QChar kReplacement(0xFFFD); // what the line reader makes of a bad byte

QString chapterFileName(int chapter)
{
    return QStringLiteral("dat/r") + int16::twoDigits(chapter);
}

bool startsWithUtf8Mark(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == "\xEF\xBB\xBF";
}

// Checks one story: one reading window for the whole run, as in a new game,
// so that the character table and the hero's name carry from one chapter
// into the next exactly as they do for the reader.
class Run {
public:
    Run(const QString &storyFolder, StoryChecker::Sound sound)
        : m_tool(storyFolder, ToolProgram::Events::Ignored)
    {
        ReaderSettings &settings = m_tool.settings();
        ResetSettings(settings);
        // Whole lines at once: the typewriter's pace changes nothing that can fail.
        settings.MessageSpeed = 3;
        settings.SoundUse = sound == StoryChecker::Sound::On ? 1 : 0;
        m_form = std::make_unique<ReadingWindow>(m_tool.program);
    }

    void checkChapter(int chapter);
    std::vector<Finding> findings;

private:
    struct Place {
        QString file;
        int line { 0 };
        QString text;
    };

    void add(Finding::Severity severity, const Place &place, const QString &message)
    {
        findings.push_back({ severity, place.file, place.line, place.text, message });
    }
    void warn(const Place &place, const QString &message) { add(Finding::Severity::Warning, place, message); }

    void checkLine(const Place &place, bool utf8);
    void reportError(const Place &place, const RuntimeError &error);
    void analyse(const Place &place, bool stopped, size_t soundsBefore);
    void checkSound(const Place &place, const QString &path);
    void checkPictureCase(const Place &place, const QString &relativePath);
    void checkCharacterColumn(const Place &place);
    void checkMessage(const Place &place);

    ToolProgram m_tool;
    std::unique_ptr<ReadingWindow> m_form;
};

void Run::checkChapter(int chapter)
{
    m_tool.settings().CurrentChapter = int16_t(chapter);
    const QString folder = m_tool.program.services.programFolder;
    const QString name = chapterFileName(chapter);
    // The same path the reading window opens, found by the same rules.
    const QString path = resolveStoryPath(folder, name);
    const QString shownName = QFileInfo(path).isFile() ? m_tool.relativePath(path) : name;

    ScenarioFile file;
    try {
        file.open(path);
    } catch (const RuntimeError &) {
        warn({ shownName, 0, QString() },
            QStringLiteral("the chapter file is missing: the reader ends with \"%1\" when it reaches it")
                .arg(errorKindText(ErrorKind::FileNotFound)));
        return;
    }
    if (storyPathNeedsCaseFolding(folder, name))
        warn({ shownName, 0, QString() }, QStringLiteral("%1 is found only by ignoring letter case").arg(name));

    const bool utf8 = startsWithUtf8Mark(path);
    while (!file.atEnd()) {
        const QString text = file.readLine();
        checkLine({ shownName, file.lineNumber(), text }, utf8);
    }
}

void Run::checkLine(const Place &place, bool utf8)
{
    if (place.text.contains(kReplacement)) {
        warn(place,
            utf8 ? QStringLiteral("the line holds bytes that are not valid UTF-8; each shows as \"%1\"")
                       .arg(kReplacement)
                 : QStringLiteral("the line holds bytes that are not valid CP932; each shows as \"%1\"")
                       .arg(kReplacement));
    }

    const size_t soundsBefore = m_tool.sound.played.size();
    bool stopped = false;
    try {
        stopped = m_form->ExecuteLine(place.text);
    } catch (const RuntimeError &error) {
        reportError(place, error);
        return;
    }
    // Nothing here waits for a timer: the next line runs at once.
    m_form->tm_Wait().setEnabled(false);
    m_form->tm_Auto().setEnabled(false);
    analyse(place, stopped, soundsBefore);
}

void Run::reportError(const Place &place, const RuntimeError &error)
{
    QString detail = error.detail();
    detail.replace(m_tool.program.services.programFolder + QLatin1Char('/'), QString());
    QString message = errorKindText(error.kind());
    if (!detail.isEmpty())
        message += QStringLiteral(": ") + detail;

    const QChar key = place.text.front();
    if (key == u'0' && error.kind() == ErrorKind::Overflow)
        message += QStringLiteral(" (a pause lasts 1 to 32 seconds)");
    else if ((key == u'8' || key == u'9') && place.text.size() >= 2)
        message += QStringLiteral(" (a message is a balloon digit, a comma, the speaker and its lines)");
    add(Finding::Severity::Error, place, message);

    // The reader would have ended at this line; the check reads on from the
    // state the line left. A character list that broke off past the table's
    // end keeps the slots it filled, so that later lookups stay in the table
    // instead of repeating this error at every character line.
    ProgramState &programState = m_tool.program.programState;
    const int lastSlot = int(programState.CharaIds.size()) - 1;
    if (key == u'B' && programState.CharaCount > lastSlot)
        programState.CharaCount = int16_t(lastSlot);
}

// The line has run without fault; what remains are things the reader does
// without complaint but not as the author meant.
void Run::analyse(const Place &place, bool stopped, size_t soundsBefore)
{
    const QString &line = place.text;
    if (line.isEmpty())
        return;
    switch (line.front().unicode()) {
    case u'0':
        if (!stopped)
            warn(place,
                QStringLiteral("a pause of %1 seconds does nothing: reading goes straight on")
                    .arg(scenario::numberOf(line)));
        return;
    case u'1':
    case u'2':
        if (m_tool.sound.played.size() > soundsBefore)
            checkSound(place, m_tool.sound.played.back().path);
        return;
    case u'3': {
        const int16_t n = scenario::numberOf(line);
        if (n != -1 && n != 0)
            checkPictureCase(place, QStringLiteral("img/back") + int16::twoDigits(n));
        return;
    }
    case u'4': {
        const int16_t n = int16::absolute(scenario::numberOf(line));
        if (n != 0)
            checkPictureCase(place, QStringLiteral("img/ribent") + int16::twoDigits(n));
        return;
    }
    case u'5':
    case u'6':
    case u'7':
        checkCharacterColumn(place);
        return;
    case u'8':
    case u'9':
        checkMessage(place);
        return;
    case u'B': {
        const QString argument = scenario::argumentOf(line);
        if (argument.isEmpty())
            return;
        for (const QString &item : argument.split(u','))
            checkPictureCase(place, QStringLiteral("img/") + CharaImageName(int16::absolute(int16::fromText(item))));
        return;
    }
    default:
        return;
    }
}

void Run::checkSound(const Place &place, const QString &path)
{
    const QString relative = QStringLiteral("snd/") + scenario::argumentOf(place.text);
    if (!QFileInfo(path).isFile()) {
        warn(place, QStringLiteral("the sound file %1 cannot be found: the default sound plays instead").arg(relative));
        return;
    }
    if (!WavFile::load(path)) {
        warn(place,
            QStringLiteral(
                "%1 is not a sound the reader can play (an uncompressed WAVE file): the default sound plays instead")
                .arg(m_tool.relativePath(path)));
        return;
    }
    if (storyPathNeedsCaseFolding(m_tool.program.services.programFolder, relative))
        warn(place,
            QStringLiteral("%1 is found only by ignoring letter case, as %2").arg(relative, m_tool.relativePath(path)));
}

void Run::checkPictureCase(const Place &place, const QString &relativePath)
{
    const QString folder = m_tool.program.services.programFolder;
    if (storyPathNeedsCaseFolding(folder, relativePath)) {
        warn(place,
            QStringLiteral("%1 is found only by ignoring letter case, as %2")
                .arg(relativePath, m_tool.relativePath(resolveStoryPath(folder, relativePath))));
    }
}

void Run::checkCharacterColumn(const Place &place)
{
    const int16_t id = int16::absolute(scenario::numberOf(place.text));
    if (id == 0)
        return;
    const ProgramState &programState = m_tool.program.programState;
    const int16_t slot = CharaSlotOf(programState, id);
    if (slot <= programState.CharaCount)
        return;
    // The lookup falls through to the first slot after the list, which may
    // still hold a picture from an earlier, longer list.
    QString shows = QStringLiteral("the column shows only the background");
    if (slot < int(programState.CharaIds.size()) && !m_form->stage().chara(slot).picture().isEmpty()) {
        const int16_t left = programState.CharaIds[size_t(slot)];
        shows = left == id
            ? QStringLiteral("the column shows it only because slot %1 still holds it from an earlier list").arg(slot)
            : QStringLiteral("the column shows character %1, left in slot %2 by an earlier list").arg(left).arg(slot);
    }
    warn(place, QStringLiteral("character %1 is not in the character table: ").arg(id) + shows);
}

void Run::checkMessage(const Place &place)
{
    const QString text = scenario::argumentOf(place.text);
    // The line ran, so the balloon digit and a speaker are there.
    const int slot = text.front().digitValue();
    // Narration, a message without a speaker, keeps its balloon off the
    // stage on purpose with slot 0; a speaker's balloon there is lost.
    const bool narration = slot == 0 && text.mid(2).section(u',', 0, 0).isEmpty();
    if ((slot == 0 || slot > 3) && !narration)
        warn(place,
            QStringLiteral("balloon slot %1 puts the balloon off the stage (slots 1 to 3 stand over the columns)")
                .arg(slot));

    QStringList elements = text.mid(2).split(u',');
    const QString &heroName = m_tool.settings().HeroName;
    for (QString &element : elements)
        element.replace(kHeroMark, heroName);
    const qsizetype lines = elements.size() - 1;
    for (qsizetype i = 1; i <= lines; ++i) {
        // Every character takes one cell, whatever its width, exactly as
        // the typewriter counts them.
        const qsizetype cells = elements[i].size();
        if (cells > kWholeCells)
            warn(place,
                QStringLiteral("message line %1 is cut off at the right edge: it takes %2 cells, %3 fit")
                    .arg(i)
                    .arg(cells)
                    .arg(kWholeCells));
    }
    if (lines == kWholeLines + 1)
        warn(place,
            QStringLiteral("the message has %1 lines: %2 fit, the last shows only its top half")
                .arg(lines)
                .arg(kWholeLines));
    else if (lines > kWholeLines + 1)
        warn(place,
            QStringLiteral("the message has %1 lines: %2 fit, the fifth shows only its top half and the rest nothing")
                .arg(lines)
                .arg(kWholeLines));
}

} // namespace

StoryChecker::StoryChecker(QString storyFolder, Sound sound)
    : m_storyFolder(std::move(storyFolder))
    , m_sound(sound)
{
}

std::vector<Finding> StoryChecker::run()
{
    Run run(m_storyFolder, m_sound);
    for (int chapter = kFirstChapter; chapter <= kLastChapter; ++chapter)
        run.checkChapter(chapter);
    return std::move(run.findings);
}

QString formatFinding(const Finding &finding)
{
    // Joined piece by piece: a line of the story may itself hold "%1".
    const QString severity
        = finding.severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
    QString text = finding.file;
    if (finding.line > 0)
        text += QLatin1Char(':') + QString::number(finding.line);
    text += QStringLiteral(": ") + severity + QStringLiteral(": ") + finding.message + QLatin1Char('\n');
    if (finding.line > 0)
        text += QStringLiteral("    ") + finding.lineText + QLatin1Char('\n');
    return text;
}
