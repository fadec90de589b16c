#include "screens/readingcomforts.h"

#include "engine/resumeplace.h"
#include "forms/clickablelabel.h"
#include "forms/fonts.h"
#include "program/program.h"
#include "screens/livestory.h"
#include "screens/outofsightreplay.h"
#include "screens/readingwindow.h"
#include "screens/texthistoryview.h"
#include "settings/readmarks.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"
#include "story/chapters.h"
#include "story/storypath.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace {

using formskeys::kPageUp;
using formskeys::kUp;
constexpr int kCopyKey = 67; // C

const QString kStopGoneNote = QStringLiteral("ファイルが変わったため、ここからは読み直せません");
const QString kResumeHintText = QStringLiteral("End: 前回の続きへ");

// A label in the blue of "▼" at the top right of the message panel, clear of
// the name and the text.
QLabel *makeCornerLabel(const QString &objectName, QWidget &parent)
{
    auto *label = new QLabel(&parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(476, 410, 120, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(fonts::named(fonts::kProportionalGothic, 9, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(33, 94, 218));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->hide();
    return label;
}

} // namespace

ReadingComforts::ReadingComforts(ReadingWindow &window, Program &program)
    : m_window(window)
    , m_program(program)
{
    ReadingEngine &engine = window.engine();
    engine.addObserver(m_history);
    engine.addObserver(*this);

    m_skipMark = makeCornerLabel(QStringLiteral("skipMark"), window.content());
    showSkipMark(false);
    connect(&engine, &ReadingEngine::skippingChanged, this, &ReadingComforts::showSkipMark);
    // Shift may have gone down since Ctrl did.
    connect(&engine, &ReadingEngine::unreadMessageReached, this, &ReadingComforts::takeSkipKindFromShift);
    m_resumeHint = makeCornerLabel(QStringLiteral("resumeHint"), window.content());
    m_resumeHint->setText(kResumeHintText);
    m_resumeHint->setAccessibleName(kResumeHintText);
    m_resumeHint->setAccessibleDescription(
        QStringLiteral("End goes on from the message where you stopped reading this chapter last time."));

    m_historyView = new TextHistoryView(m_history, window.content());
    connect(m_historyView, &TextHistoryView::closeRequested, this, [this] { closeHistory(); });
    connect(m_historyView, &TextHistoryView::entryChosen, this, &ReadingComforts::entryChosen);
}

ReadingComforts::~ReadingComforts()
{
    m_window.engine().removeObserver(*this);
    m_window.engine().removeObserver(m_history);
}

void ReadingComforts::keepNoHistory()
{
    m_window.engine().removeObserver(m_history);
    // Nobody goes back in such a reading, and the checkpoints' pictures
    // would be most of its memory.
    m_checkpointsKept = false;
    m_checkpoints.forget();
}

bool ReadingComforts::isHistoryOpen() const
{
    return !m_historyView->isHidden();
}

bool ReadingComforts::keyDown(int &keyCode, Qt::KeyboardModifiers shift)
{
    if (isHistoryOpen()) {
        // Nothing reaches the story while the history is open.
        m_historyView->handleKey(keyCode);
        keyCode = 0;
        return true;
    }
    if (keyCode == kCopyKey && shift.testFlag(Qt::ControlModifier)) {
        // Ctrl held for a copy is no skipping, until it is let go.
        m_controlSpent = true;
        m_window.engine().setSkipping(false);
        copyMessage();
    } else if (keyCode == kPageUp || keyCode == kUp) {
        openHistory();
    } else if (keyCode == kResumeKey) {
        goOnFromLastTime();
    } else if (m_program.live && m_program.live->keyDown(keyCode)) {
        return true;
    } else if (keyCode == kSettingsKey) {
        keyCode = 0;
        m_window.stageClicked();
        return true;
    } else {
        return false;
    }
    keyCode = 0;
    return true;
}

void ReadingComforts::controlKey(bool held)
{
    m_controlHeld = held;
    if (!held)
        m_controlSpent = false;
    if (held && (isHistoryOpen() || m_controlSpent))
        return;
    if (held)
        takeSkipKindFromShift();
    m_window.engine().setSkipping(held);
}

void ReadingComforts::takeSkipKindFromShift()
{
    // Asked of the window system rather than taken from the key events: Shift
    // may go down before Ctrl or after it, and it reaches no key routine of
    // the window on its own.
    const bool everything = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    m_window.engine().setSkipKind(
        everything ? ReadingEngine::SkipKind::Everything : ReadingEngine::SkipKind::ReadMessages);
    if (m_window.engine().isSkipping())
        showSkipMark(true);
}

void ReadingComforts::showSkipMark(bool skipping)
{
    // Skipping that ended by itself (an unread message, a dialog) stays
    // ended while Ctrl is held; pressing it again goes on.
    if (!skipping && m_controlHeld)
        m_controlSpent = true;
    const bool everything = m_window.engine().skipKind() == ReadingEngine::SkipKind::Everything;
    m_skipMark->setText(everything ? QStringLiteral("全スキップ ▶▶") : QStringLiteral("既読スキップ ▶▶"));
    m_skipMark->setAccessibleName(
        everything ? QStringLiteral("Skipping every message") : QStringLiteral("Skipping read messages"));
    m_skipMark->setAccessibleDescription(everything
            ? QStringLiteral("Ctrl+Shift skips read and unread messages alike until it is let go.")
            : QStringLiteral("Ctrl skips the messages already read and stops at the first unread one."));
    m_skipMark->setVisible(skipping);
    if (!skipping)
        return;
    m_resumeHint->hide();
    m_skipMark->raise();
}

bool ReadingComforts::wheelTurned(int delta)
{
    if (isHistoryOpen() || delta <= 0 || !m_window.engine().isWaitingForReader())
        return false;
    openHistory();
    return true;
}

void ReadingComforts::openHistory()
{
    if (isHistoryOpen() || !m_window.engine().isWaitingForReader())
        return;
    m_window.engine().setHeld(true);
    m_historyView->open();
}

void ReadingComforts::closeHistory()
{
    closeHistory(MessageAnnouncer::Waiting::Message);
}

void ReadingComforts::closeHistory(MessageAnnouncer::Waiting waiting)
{
    if (!isHistoryOpen())
        return;
    m_historyView->hide();
    m_window.announcer().focusAgain(waiting);
    m_window.engine().setHeld(false);
}

bool ReadingComforts::isCurrentStop(size_t index) const
{
    const TextHistory::Entry &entry = m_history.entries()[index];
    return entry.stopLine == m_window.engine().lastStop().line;
}

void ReadingComforts::entryChosen(size_t index)
{
    if (!m_history.canGoBackTo(index) || isCurrentStop(index))
        closeHistory();
    else if (!goBackTo(index))
        m_historyView->showNote(kStopGoneNote);
}

bool ReadingComforts::goBackTo(size_t index)
{
    if (!m_history.canGoBackTo(index) || !m_chapterStart.isCaptured())
        return false;
    const TextHistory::Entry entry = m_history.entries()[index];
    // Checked before anything moves: the chapter is carried out again from
    // its file as it is now.
    const int16_t chapter = int16_t(entry.chapter);
    const ReplayCheckpoints::Checkpoint *from = checkpointBefore(chapter, entry.stopLine);
    ReadingEngine &engine = m_window.engine();
    if (from ? !engine.chapterStopsAt(from->place, entry.stopLine) : !engine.chapterStopsAt(chapter, entry.stopLine))
        return false;
    // The message gone back to is told of at its stop, not the one left.
    closeHistory(MessageAnnouncer::Waiting::Nothing);
    m_history.goBackTo(index);
    return replayChapterTo(int16_t(entry.chapter), entry.stopLine);
}

const ReplayCheckpoints::Checkpoint *ReadingComforts::checkpointBefore(int16_t chapter, int line) const
{
    const ReplayCheckpoints::Checkpoint *checkpoint = m_checkpoints.nearestBefore(line);
    return checkpoint && checkpoint->place.chapter == chapter ? checkpoint : nullptr;
}

QString ReadingComforts::chapterPath(int16_t chapter) const
{
    return resolveStoryPath(m_program.services.storyFolder, chapters::fileName(chapter));
}

bool ReadingComforts::goOnFromLastTime()
{
    ReadingEngine &engine = m_window.engine();
    if (!m_resumeLine || !engine.isWaitingForReader() || engine.lastStop().line >= *m_resumeLine
        || !m_chapterStart.isCaptured())
        return false;
    const auto chapter = int16_t(engine.lastStop().chapter);
    const int line = *m_resumeLine;
    m_resumeLine.reset();
    m_resumeHint->hide();
    // The file may have changed since the chapter opened.
    if (!engine.chapterStopsAt(chapter, line))
        return false;
    closeHistory();
    // The replay tells the history of every message on the way, so that it
    // holds the chapter up to the place as a reading up to it would.
    m_history.rewindToChapterStart();
    return replayChapterTo(chapter, line, &m_history);
}

bool ReadingComforts::replayChapterTo(int16_t chapter, int line, ReadingObserver *witness)
{
    // A witness hears of the chapter from its first line on.
    const ReplayCheckpoints::Checkpoint *checkpoint = witness ? nullptr : checkpointBefore(chapter, line);
    if (!checkpoint && !m_chapterStart.isCaptured())
        return false;
    closeHistory(MessageAnnouncer::Waiting::Nothing);
    ReadingEngine &engine = m_window.engine();
    engine.setSkipping(false);
    // The replay takes checkpoints of its own as it goes, which may move
    // the one it starts from.
    std::optional<ReadingEngine::Place> from;
    if (checkpoint) {
        checkpoint->window.restore(m_program.programState, m_window.stage(), m_window.messageWindow());
        from = checkpoint->place;
        m_checkpoints.dropFrom(line);
    } else {
        m_chapterStart.restore(m_program.programState, m_window.stage(), m_window.messageWindow());
        if (m_checkpointsKept)
            m_checkpoints.begin(chapterPath(chapter));
    }
    m_window.messageWindow().closingPanel().hide();
    {
        // The window shows the stop in one paint at the end.
        const OutOfSightReplay outOfSight(m_window);
        if (from)
            engine.fastForwardFrom(*from, line);
        else
            engine.fastForward(chapter, line, ReadingEngine::FastForward::ReturnToStop, witness);
    }
    // The replay told nobody of the message it stopped at; a program that
    // reads the clipboard still hears of it.
    if (m_program.messagesToClipboard && engine.isWaitingForReader())
        copyMessage();
    return true;
}

void ReadingComforts::copyMessage()
{
    const QString text = m_history.lastMessageText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ReadingComforts::chapterOpened(int chapter, const QString &)
{
    m_chapterStart.capture(m_program.programState, m_window.stage(), m_window.messageWindow());
    if (m_checkpointsKept)
        m_checkpoints.begin(chapterPath(int16_t(chapter)));
    m_resumeLine.reset();
    m_firstStopOfChapter = true;
    const ReadMarks *marks = m_program.services.readMarks;
    if (const auto place = marks ? marks->place(chapter) : std::nullopt)
        m_resumeLine = resumeLineIn(m_program.services.storyFolder, chapter, *place);
}

void ReadingComforts::stopPassed(int line)
{
    if (!m_checkpointsKept)
        return;
    m_checkpoints.stopPassed(
        line, m_window.engine(), m_program.programState, m_window.stage(), m_window.messageWindow());
}

void ReadingComforts::lineCarriedOut(const CarriedOutLine &)
{
    // The hint goes with the first message, once the reader reads on.
    if (!m_resumeHint->isHidden())
        m_resumeHint->hide();
}

void ReadingComforts::stopped(const ReadingStop &stop)
{
    ReadingEngine &engine = m_window.engine();
    // Shift pressed or let go while Ctrl is held counts from the next stop on.
    if (engine.isSkipping())
        takeSkipKindFromShift();
    const bool message = stop.kind == ReadingStop::Kind::Message;
    const bool first = message && m_firstStopOfChapter;
    if (message)
        m_firstStopOfChapter = false;
    const bool inChapter = message || stop.kind == ReadingStop::Kind::Pause;
    if (m_resumeLine && (!inChapter || stop.line >= *m_resumeLine))
        m_resumeLine.reset();
    if (!first || !m_resumeLine || engine.isSkipping())
        return;
    m_resumeHint->show();
    m_resumeHint->raise();
    // The screen reader hears the hint with the message it belongs to.
    MessageAnnouncer &announcer = m_window.announcer();
    announcer.announce(announcer.lastAnnouncement() + u'\n' + kResumeHintText);
}

void ReadingComforts::messageShown(const ShownMessage &message)
{
    if (m_program.messagesToClipboard)
        QGuiApplication::clipboard()->setText(TextHistory::plainText(message.speaker, message.lines));
}
