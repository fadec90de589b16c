#include "tools/check/storychecker.h"

#include "engine/readerfrontend.h"
#include "engine/readingengine.h"
#include "harness/chapterdryrun.h"
#include "harness/headlessprogram.h"
#include "harness/readonafterfault.h"
#include "harness/unseenfrontend.h"
#include "media/picture.h"
#include "media/picturecache.h"
#include "media/soundcache.h"
#include "media/wavfile.h"
#include "os/regularfile.h"
#include "settings/settingsroutines.h"
#include "stage/picturefiles.h"
#include "stage/stage.h"
#include "story/chapters.h"
#include "story/messagetext.h"
#include "story/runtimeerror.h"
#include "story/scenariocommand.h"
#include "story/scenariofile.h"
#include "story/storypath.h"
#include "story/textencoding.h"
#include "tools/check/picturechecks.h"
#include "tools/check/profilechecks.h"
#include "tools/check/stagechecks.h"
#include "tools/check/textchecks.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace {

const QChar kReplacement(0xFFFD); // what the line reader makes of a bad byte

picturechecks::Role roleOf(const PictureFile &file)
{
    switch (file.use) {
    case PictureFile::Use::Background:
        return picturechecks::Role::Background;
    case PictureFile::Use::EventPicture:
        return file.keyed ? picturechecks::Role::KeyedEventPicture : picturechecks::Role::EventPicture;
    case PictureFile::Use::Character:
        break;
    }
    return picturechecks::Role::Character;
}

// Why the reader cannot open the sound file at path, which is there, in the
// words of a finding ("is not a regular file", "cannot be read (Permission
// denied)"): the reader opens a sound as it opens every file of the story,
// a regular file only. Empty when it opens.
QString unopenedSoundReason(const QString &path)
{
    QFile file;
    switch (openRegularFile(path, file)) {
    case FileOpening::Opened:
    case FileOpening::TooLarge:
        return {};
    case FileOpening::Folder:
        return QStringLiteral("is a folder");
    case FileOpening::NotRegular:
        return QStringLiteral("is not a regular file");
    case FileOpening::CannotOpen:
        break;
    }
    const QString reason = unreadableReason(path);
    return QStringLiteral("cannot be read (%1)").arg(reason.isEmpty() ? QStringLiteral("it cannot be opened") : reason);
}

// Checks one story: one reading engine for the whole run, as in a new game,
// so that the character table and the hero's name carry from one chapter
// into the next exactly as they do for the reader.
class Run {
public:
    Run(const QString &storyFolder, StoryChecker::Sound sound)
        : m_tool(storyFolder, HeadlessProgram::Events::Ignored)
        , m_frontEnd(m_tool.program)
        , m_engine(m_tool.program.programState, m_tool.program.services, m_frontEnd.frontEnd())
    {
        m_tool.useStageMaskColor();
        ReaderSettings &settings = m_tool.settings();
        resetSettings(settings);
        // Whole lines at once: the typewriter's pace changes nothing that can fail.
        settings.typingSpeed = 3;
        settings.soundEffects = sound == StoryChecker::Sound::On ? 1 : 0;
    }

    void checkChapter(int16_t chapter);
    void checkProfile()
    {
        for (Finding &finding : checkProfileText(m_tool.program))
            findings.push_back(std::move(finding));
    }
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

    void checkLine(const Place &place, const ScenarioCommand &command, bool utf8);
    void reportError(const Place &place, const RuntimeError &error);
    void analyse(const Place &place, const ScenarioCommand &command, bool stopped, size_t soundsBefore);
    void checkSound(const Place &place, const ScenarioCommand &command, const QString &path);
    void checkPictureCase(const Place &place, const QString &relativePath);
    void checkPicture(const Place &place, const QString &relativePath, picturechecks::Role role, bool keyed);
    void checkCharacterColumn(const Place &place, const ScenarioCommand &command);
    void checkMessage(const Place &place, const ScenarioCommand &command);

    HeadlessProgram m_tool;
    UnseenFrontEnd m_frontEnd;
    ReadingEngine m_engine;
    bool m_unmarkedUtf8 { false }; // the chapter being checked is UTF-8 without its mark
    // Whether the chapter being checked has set a character table of its
    // own yet, or has been warned that it leans on the one before.
    bool m_ownTable { false };
    QSet<QString> m_picturesLookedAt;
    stagechecks::ColumnWatch m_columns;
    SoundCache m_sounds; // a sound file's decoded data, while the file is unchanged
};

void Run::checkChapter(int16_t chapter)
{
    m_tool.settings().currentChapter = chapter;
    const QString folder = m_tool.program.services.storyFolder;
    const QString name = chapters::fileName(chapter);
    // The same path the reading window opens, found by the same rules.
    const QString path = chapters::filePath(folder, chapter);
    const QString shownName = QFileInfo(path).isFile() ? m_tool.relativePath(path) : name;

    ScenarioFile file;
    try {
        file.open(path);
    } catch (const RuntimeError &error) {
        // The reader's own reason, when it has one beyond the path.
        const QString why = error.detail() == path ? QStringLiteral("the chapter file is missing or is no file")
                                                   : QString(error.detail()).replace(path, shownName);
        add(Finding::Severity::Error, { shownName, 0, QString() },
            QStringLiteral("%1: the reader ends with \"%2\" when it reaches it")
                .arg(why, errorKindText(ErrorKind::FileNotFound)));
        return;
    }
    if (storyPathNeedsCaseFolding(folder, name))
        warn({ shownName, 0, QString() }, textchecks::letterCaseWarning(name, shownName));
    // The prologue is only ever read from the start of a new game.
    m_ownTable = chapter == 0;

    QByteArray bytes;
    const bool read = readRegularFile(path, kLargestTextFileBytes, bytes) == FileOpening::Opened;
    const bool utf8 = textencoding::chapterEncodingOf(bytes) == textencoding::Encoding::Utf8WithMark;
    const QString utf8Unmarked = read ? textchecks::utf8WithoutMarkWarning(bytes) : QString();
    if (!utf8Unmarked.isEmpty())
        warn({ shownName, 0, QString() }, utf8Unmarked);
    // The file-wide warning says it all; one per garbled line would bury it.
    m_unmarkedUtf8 = !utf8Unmarked.isEmpty();
    while (!file.atEnd()) {
        const ScenarioCommand command = ScenarioCommand::parse(file.readLine());
        checkLine({ shownName, file.lineNumber(), command.line() }, command, utf8);
    }
}

void Run::checkLine(const Place &place, const ScenarioCommand &command, bool utf8)
{
    if (const QString blank = textchecks::blankBeforeKeyWarning(place.text); !blank.isEmpty())
        warn(place, blank);
    if (const QString key = textchecks::unknownKeyWarning(place.text); !key.isEmpty())
        warn(place, key);
    const bool message
        = command.kind() == ScenarioCommand::Kind::WaitingMessage || command.kind() == ScenarioCommand::Kind::Message;
    if (place.text.contains(kReplacement) && !m_unmarkedUtf8) {
        // The message area draws in CP932, which has no "\uFFFD".
        const QString shows = message
            ? QStringLiteral("each shows as \"?\" in the message and as \"%1\" in the speaker's name").arg(kReplacement)
            : QStringLiteral("each shows as \"%1\"").arg(kReplacement);
        warn(place,
            QStringLiteral("the line holds bytes that are not valid %1; %2")
                .arg(utf8 ? QStringLiteral("UTF-8") : QStringLiteral("CP932"), shows));
    }
    if (message) {
        if (const QString control = textchecks::controlCharacterWarning(place.text); !control.isEmpty())
            warn(place, control);
    }

    // Only the sound of this line is looked at: the record starts empty at
    // every line, so that a long story does not keep one entry per sound.
    m_tool.sound.played.clear();
    const size_t soundsBefore = m_tool.sound.played.size();
    bool stopped = false;
    try {
        stopped = m_engine.executeLine(command);
    } catch (const RuntimeError &error) {
        reportError(place, error);
        readOnAfterFault(m_tool.program.programState);
        return;
    }
    // The tool's timers fire only when told, and nothing here tells them:
    // the next line runs at once.
    analyse(place, command, stopped, soundsBefore);
}

void Run::reportError(const Place &place, const RuntimeError &error)
{
    add(Finding::Severity::Error, place,
        faultMessage(error.kind(), error.detail(), place.text, m_tool.program.services.storyFolder));
}

// The line has run without fault; what remains are things the reader does
// without complaint but not as the author meant.
void Run::analyse(const Place &place, const ScenarioCommand &command, bool stopped, size_t soundsBefore)
{
    using Kind = ScenarioCommand::Kind;
    switch (command.kind()) {
    case Kind::Pause:
        if (!stopped)
            warn(place,
                QStringLiteral("a pause of %1 seconds does nothing: reading goes straight on")
                    .arg(command.pause().seconds));
        return;
    case Kind::SoundAndWait:
    case Kind::Sound:
        if (m_tool.sound.played.size() > soundsBefore)
            checkSound(place, command, m_tool.sound.played.back().path);
        return;
    case Kind::ClearScreen:
        m_columns.stageRedrawn();
        break;
    case Kind::Background:
        m_columns.stageRedrawn();
        break;
    case Kind::EventPicture:
        m_columns.eventPictureLine(place.file + QLatin1Char(':') + QString::number(place.line));
        break;
    case Kind::CharacterTable:
        m_ownTable = true;
        break;
    case Kind::Character:
        m_columns.characterLine(command.character().column, command.character().id != 0);
        checkCharacterColumn(place, command);
        return;
    case Kind::WaitingMessage:
    case Kind::Message:
        checkMessage(place, command);
        return;
    default:
        break;
    }
    for (const PictureFile &file : pictureFilesOf(command)) {
        checkPicture(place, file.path, roleOf(file), file.keyed);
    }
}

void Run::checkSound(const Place &place, const ScenarioCommand &command, const QString &path)
{
    const QString relative = QStringLiteral("snd/") + command.sound().file;
    if (!QFileInfo::exists(path)) {
        warn(place, QStringLiteral("the sound file %1 cannot be found: the default sound plays instead").arg(relative));
        return;
    }
    if (const QString reason = unopenedSoundReason(path); !reason.isEmpty()) {
        warn(place,
            QStringLiteral("%1 %2: the reader cannot play it, and the default sound plays instead")
                .arg(m_tool.relativePath(path), reason));
        return;
    }
    WavFile::Error error {};
    if (!m_sounds.load(path, &error)) {
        // The reader's own decoder decides, and says why, so the warning
        // comes exactly for the sounds that the reader cannot play.
        warn(place,
            QStringLiteral("%1 %2: the reader cannot play it, and the default sound plays instead")
                .arg(m_tool.relativePath(path), WavFile::errorText(error)));
        return;
    }
    if (storyPathNeedsCaseFolding(m_tool.program.services.storyFolder, relative))
        warn(place, textchecks::letterCaseWarning(relative, m_tool.relativePath(path)));
}

void Run::checkPictureCase(const Place &place, const QString &relativePath)
{
    const QString folder = m_tool.program.services.storyFolder;
    if (storyPathNeedsCaseFolding(folder, relativePath)) {
        warn(place,
            textchecks::letterCaseWarning(relativePath, m_tool.relativePath(resolveStoryPath(folder, relativePath))));
    }
}

void Run::checkPicture(const Place &place, const QString &relativePath, picturechecks::Role role, bool keyed)
{
    checkPictureCase(place, relativePath);
    const QString path = resolveStoryPath(m_tool.program.services.storyFolder, relativePath);
    // A picture's size and edges are the same at every line that shows it:
    // they are reported at the first.
    if (m_picturesLookedAt.contains(path))
        return;
    m_picturesLookedAt.insert(path);
    // The line has run, so the picture loaded; this load is for a look at it.
    const QImage image = loadPictureFile(path).image();
    const QString shown = m_tool.relativePath(path);
    if (const QString size = picturechecks::sizeWarning(shown, image.size(), role); !size.isEmpty())
        warn(place, size);
    if (!keyed)
        return;
    const QRgb key = rgbOfBgr(kStageMaskColor);
    if (const QString fringe = picturechecks::keyFringeWarning(shown, image, key); !fringe.isEmpty())
        warn(place, fringe);
}

void Run::checkCharacterColumn(const Place &place, const ScenarioCommand &command)
{
    const int16_t id = command.character().id;
    if (id == 0)
        return;
    const ProgramState &programState = m_tool.program.programState;
    const int16_t slot = characterSlotOf(programState, id);
    if (slot <= programState.lastCharacterSlot) {
        if (!m_ownTable) {
            m_ownTable = true;
            warn(place,
                QStringLiteral("character %1 is in the character table only as the chapter before left it: opened "
                               "from Load, the chapter starts with no character pictures loaded, and the column "
                               "shows only the background; give the chapter a B line of its own before its first "
                               "character")
                    .arg(id));
        }
        return;
    }
    // The lookup falls through to the first slot after the list, which may
    // still hold a picture from an earlier, longer list.
    QString shows = QStringLiteral("the column shows only the background");
    if (slot < int(programState.characterIds.size()) && !m_frontEnd.stage().characterBuffer(slot).picture().isEmpty()) {
        const int16_t left = programState.characterIds[size_t(slot)];
        shows = left == id
            ? QStringLiteral("the column shows it only because slot %1 still holds it from an earlier list").arg(slot)
            : QStringLiteral("the column shows character %1, left in slot %2 by an earlier list").arg(left).arg(slot);
    }
    warn(place, QStringLiteral("character %1 is not in the character table: ").arg(id) + shows);
}

void Run::checkMessage(const Place &place, const ScenarioCommand &command)
{
    const ScenarioCommand::Message &text = command.message();
    // The line ran, so the balloon digit and a speaker are there.
    const int slot = text.slot();
    // Narration, a message without a speaker, keeps its balloon off the
    // stage on purpose with slot 0; a speaker's balloon there is lost.
    const bool narration = slot == 0 && text.speaker().isEmpty();
    if ((slot == 0 || slot > 3) && !narration)
        warn(place,
            QStringLiteral("balloon slot %1 puts the balloon off the stage (slots 1 to 3 stand over the columns)")
                .arg(slot));
    if (const QString balloon = m_columns.balloonWarning(slot); !balloon.isEmpty())
        warn(place, balloon);

    const QString &heroName = m_tool.settings().heroName;
    QStringList elements { message::withHeroName(text.speaker().toString(), heroName) };
    for (const QStringView line : text.lines())
        elements << message::withHeroName(line.toString(), heroName);
    if (const QString split = textchecks::splitMessageWarning(elements); !split.isEmpty())
        warn(place, split);
    const qsizetype lines = elements.size() - 1;
    for (qsizetype i = 1; i <= lines; ++i) {
        // Every character takes one cell, whatever its width, exactly as
        // the typewriter counts them.
        const qsizetype cells = message::cellCount(elements[i]);
        if (cells > message::kWholeCells)
            warn(place,
                QStringLiteral("message line %1 is cut off at the right edge: it takes %2 cells, %3 fit")
                    .arg(i)
                    .arg(cells)
                    .arg(message::kWholeCells));
    }
    if (lines == message::kWholeLines + 1)
        warn(place,
            QStringLiteral("the message has %1 lines: %2 fit, the last shows only its top half")
                .arg(lines)
                .arg(message::kWholeLines));
    else if (lines > message::kWholeLines + 1)
        warn(place,
            QStringLiteral("the message has %1 lines: %2 fit, the fifth shows only its top half and the rest nothing")
                .arg(lines)
                .arg(message::kWholeLines));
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
    for (int16_t chapter = chapters::kPrologue; chapter <= chapters::kEpilogue; ++chapter)
        run.checkChapter(chapter);
    run.checkProfile();
    return std::move(run.findings);
}

// A message may hold a fault's detail, whose piece of the line was cut when
// the fault was made, so it gets room for that piece and its own words.
QString formatFinding(const Finding &finding)
{
    // Joined piece by piece: a line of the story may itself hold "%1".
    const QString severity
        = finding.severity == Finding::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
    QString text = finding.file;
    if (finding.line > 0)
        text += QLatin1Char(':') + QString::number(finding.line);
    text += QStringLiteral(": ") + severity + QStringLiteral(": ") + quotedPiece(finding.message, 2 * kQuoteLimit)
        + QLatin1Char('\n');
    if (finding.line > 0)
        text += QStringLiteral("    ") + quotedPiece(finding.lineText) + QLatin1Char('\n');
    return text;
}
