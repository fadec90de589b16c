#pragma once

#include "engine/readingobserver.h"
#include "stage/chaptersnapshot.h"
#include "stage/replaycheckpoints.h"

#include <cstdint>
#include <QObject>

class HistoryPanel;
class MessageCopy;
class MessageWindow;
class QWidget;
class ReadingEngine;
class Stage;
struct Program;

// Going back in the reading: to a message of the history of the chapter
// being read, or, for a live reading, to a line of it. The window is put
// back as it was at the last checkpoint before the stop (or when the
// chapter opened), and the chapter carried out silently from there to the
// stop, so that reading on is the same as the first time.
class GoingBack : public QObject, public ReadingObserver {
    Q_OBJECT
public:
    // The window is the one whose painting the replay holds back; the
    // history panel's choices lead here.
    GoingBack(Program &program, ReadingEngine &engine, Stage &stage, MessageWindow &messageWindow, QWidget &window,
        HistoryPanel &historyPanel, MessageCopy &copy);

    // Back to the stop of a history entry of the chapter being read. False,
    // with nothing moved, when the entry's stop cannot be read again: an
    // earlier chapter's, or one that the chapter's file no longer stops at.
    bool goBackTo(size_t index);
    // The same silent replay to a line of the chapter being read, for a
    // reading whose files changed on disk. False when the chapter's start
    // was never taken. A witness, if given, hears of every message and stop
    // on the way, from the chapter's first line.
    bool replayChapterTo(int16_t chapter, int line, ReadingObserver *witness = nullptr);
    bool hasChapterStart() const { return m_chapterStart.isCaptured(); }

    const ReplayCheckpoints &checkpoints() const { return m_checkpoints; }
    ReplayCheckpoints &checkpoints() { return m_checkpoints; }
    // A file that the checkpoints' pictures may come from changed: replays
    // start at the chapter's first line until the chapter is read again.
    void forgetCheckpoints() { m_checkpoints.forget(); }
    // For a reading that nobody goes back in: no checkpoints are taken, whose
    // pictures would be most of its memory.
    void keepNoCheckpoints();

    void chapterOpened(int chapter, const QString &file) override;
    void stopPassed(int line) override;

private:
    void entryChosen(size_t index);
    bool isCurrentStop(size_t index) const;
    const ReplayCheckpoints::Checkpoint *checkpointBefore(int16_t chapter, int line) const;
    QString chapterPath(int16_t chapter) const;

    Program &m_program;
    ReadingEngine &m_engine;
    Stage &m_stage;
    MessageWindow &m_messageWindow;
    QWidget &m_window;
    HistoryPanel &m_historyPanel;
    MessageCopy &m_copy;
    ChapterSnapshot m_chapterStart;
    ReplayCheckpoints m_checkpoints;
    bool m_checkpointsKept { true };
};
