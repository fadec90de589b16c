#include "screens/goingback.h"

#include "engine/readingengine.h"
#include "program/program.h"
#include "screens/historypanel.h"
#include "screens/messagecopy.h"
#include "screens/outofsightreplay.h"
#include "screens/texthistoryview.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"
#include "story/chapters.h"

#include <optional>
#include <QWidget>

namespace {

const QString kStopGoneNote = QStringLiteral("ファイルが変わったため、ここからは読み直せません");

} // namespace

GoingBack::GoingBack(Program &program, ReadingEngine &engine, Stage &stage, MessageWindow &messageWindow,
    QWidget &window, HistoryPanel &historyPanel, MessageCopy &copy)
    : m_program(program)
    , m_engine(engine)
    , m_stage(stage)
    , m_messageWindow(messageWindow)
    , m_window(window)
    , m_historyPanel(historyPanel)
    , m_copy(copy)
{
    connect(&historyPanel.view(), &TextHistoryView::entryChosen, this, &GoingBack::entryChosen);
}

void GoingBack::keepNoCheckpoints()
{
    m_checkpointsKept = false;
    m_checkpoints.forget();
}

bool GoingBack::isCurrentStop(size_t index) const
{
    const TextHistory::Entry &entry = m_historyPanel.history().entries()[index];
    return entry.stopLine == m_engine.lastStop().line;
}

void GoingBack::entryChosen(size_t index)
{
    const TextHistory &history = m_historyPanel.history();
    if (index >= history.entries().size() || (history.canGoBackTo(index) && isCurrentStop(index)))
        m_historyPanel.close();
    else if (!history.canGoBackTo(index))
        m_historyPanel.view().refuseEntry();
    else if (!goBackTo(index))
        m_historyPanel.view().showNote(kStopGoneNote);
}

bool GoingBack::goBackTo(size_t index)
{
    TextHistory &history = m_historyPanel.history();
    if (!history.canGoBackTo(index) || !m_chapterStart.isCaptured())
        return false;
    const TextHistory::Entry entry = history.entries()[index];
    // Checked before anything moves: the chapter is carried out again from
    // its file as it is now, which must still stop with the line the reader
    // read there. Lines added or taken out before it move it to another
    // line; one edited or taken out is gone, and another stop in its place
    // is not it.
    const int16_t chapter = int16_t(entry.chapter);
    int line = entry.stopLine;
    const ReplayCheckpoints::Checkpoint *from = checkpointBefore(chapter, line);
    if (from ? !m_engine.chapterStopsAt(from->place, line, entry.stopLineText)
             : !m_engine.chapterStopsAt(chapter, line, entry.stopLineText)) {
        const std::optional<int> moved = m_engine.nearestChapterStopAs(chapter, line, entry.stopLineText);
        if (!moved)
            return false;
        line = *moved;
    }
    // The message gone back to is told of at its stop, not the one left.
    m_historyPanel.close(MessageAnnouncer::Waiting::Nothing);
    history.goBackTo(index, line);
    return replayChapterTo(chapter, line);
}

const ReplayCheckpoints::Checkpoint *GoingBack::checkpointBefore(int16_t chapter, int line) const
{
    const ReplayCheckpoints::Checkpoint *checkpoint = m_checkpoints.nearestBefore(line);
    return checkpoint && checkpoint->place.chapter == chapter ? checkpoint : nullptr;
}

QString GoingBack::chapterPath(int16_t chapter) const
{
    return chapters::filePath(m_program.services.storyFolder, chapter);
}

bool GoingBack::replayChapterTo(int16_t chapter, int line, ReadingObserver *witness)
{
    // A witness hears of the chapter from its first line on.
    const ReplayCheckpoints::Checkpoint *checkpoint = witness ? nullptr : checkpointBefore(chapter, line);
    if (!checkpoint && !m_chapterStart.isCaptured())
        return false;
    m_historyPanel.close(MessageAnnouncer::Waiting::Nothing);
    m_engine.setSkipping(false);
    // The replay takes checkpoints of its own as it goes, which may move
    // the one it starts from.
    std::optional<ReadingEngine::Place> from;
    if (checkpoint) {
        checkpoint->window.restore(m_program.programState, m_stage, &m_messageWindow);
        from = checkpoint->place;
        // Those after it are further on than the line, or no longer hold.
        m_checkpoints.dropFrom(checkpoint->place.lineNumber + 1);
    } else {
        m_chapterStart.restore(m_program.programState, m_stage, &m_messageWindow);
        if (m_checkpointsKept)
            m_checkpoints.begin(chapterPath(chapter));
    }
    m_messageWindow.closingPanel().hide();
    {
        // The window shows the stop in one paint at the end.
        const OutOfSightReplay outOfSight(m_window, m_stage, m_messageWindow);
        if (from)
            m_engine.fastForwardFrom(*from, line);
        else
            m_engine.fastForward(chapter, line, ReadingEngine::FastForward::ReturnToStop, witness);
    }
    // The replay told nobody of the message it stopped at; a program that
    // reads the clipboard still hears of it.
    if (m_copy.copiesEveryMessage() && m_engine.isWaitingForReader())
        m_copy.copyLastMessage();
    return true;
}

void GoingBack::chapterOpened(int chapter, const QString &)
{
    m_chapterStart.capture(m_program.programState, m_stage, &m_messageWindow);
    if (m_checkpointsKept)
        m_checkpoints.begin(chapterPath(int16_t(chapter)));
}

void GoingBack::stopPassed(int line)
{
    if (!m_checkpointsKept)
        return;
    m_checkpoints.stopPassed(line, m_engine, m_program.programState, m_stage, &m_messageWindow);
}
