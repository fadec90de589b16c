#pragma once

#include "engine/readingobserver.h"
#include "engine/texthistory.h"
#include "screens/chaptersnapshot.h"
#include "screens/replaycheckpoints.h"
#include "stage/messageannouncer.h"

#include <optional>
#include <QObject>

class QLabel;
class ReadingWindow;
class TextHistoryView;
struct Program;

// What the reading window offers beyond the story's own keys, on inputs the
// story leaves free: the text history and going back in it (the wheel, Page
// Up, Up), skipping while Ctrl is held (what has been read; with Shift,
// everything), End to go on from where the reader stopped last time, the
// reader settings on F2, the message's text on the clipboard (Ctrl+C, or
// every message with the --clipboard option), and F5 for a live reading.
// None of it changes how a story reads.
class ReadingComforts : public QObject, public ReadingObserver {
    Q_OBJECT
public:
    static constexpr int kSettingsKey = 113; // F2
    static constexpr int kResumeKey = 35; // End

    ReadingComforts(ReadingWindow &window, Program &program);
    ~ReadingComforts() override;

    const TextHistory &history() const { return m_history; }
    TextHistoryView &historyView() { return *m_historyView; }
    QLabel &skipMark() { return *m_skipMark; }
    // The hint that End goes on from where the reader stopped, at the skip
    // mark's place, shown with the first message of a chapter read again.
    QLabel &resumeHint() { return *m_resumeHint; }
    bool isHistoryOpen() const;
    // For a reading that nobody reads back, such as a storyboard of a long
    // story: the history records nothing from now on and no checkpoints are
    // taken, and its memory stays the same however long the story.
    void keepNoHistory();

    // A key that the window's key preview saw while a message waits; true
    // when it was one of these and has been taken (keyCode is then 0).
    bool keyDown(int &keyCode, Qt::KeyboardModifiers shift);
    // Ctrl pressed or let go anywhere in the window, or the window no longer
    // active (Ctrl let go elsewhere is never seen).
    void controlKey(bool held);
    // The wheel turned over the window; true when it was taken.
    bool wheelTurned(int delta);

    void openHistory();
    void closeHistory();
    // Back to the stop of a history entry of the chapter being read: the
    // window as it was at the last checkpoint before the stop (or when the
    // chapter opened), then the chapter carried out silently from there up
    // to that stop. False, with nothing moved, when the entry's
    // stop cannot be read again: an earlier chapter's, or one that the
    // chapter's file no longer stops at.
    bool goBackTo(size_t index);
    // The same silent replay to a line of the chapter being read, for a
    // reading whose files changed on disk. False when the chapter's start
    // was never taken. A witness, if given, hears of every message and stop
    // on the way.
    bool replayChapterTo(int16_t chapter, int line, ReadingObserver *witness = nullptr);
    // On to the message where the reader stopped when this chapter was last
    // left in the middle, as going back in the history goes, the history
    // holding what came before it. False when there is no such place ahead.
    bool goOnFromLastTime();
    const ReplayCheckpoints &checkpoints() const { return m_checkpoints; }
    ReplayCheckpoints &checkpoints() { return m_checkpoints; }
    // A file that the checkpoints' pictures may come from changed: replays
    // start at the chapter's first line until the chapter is read again.
    void forgetCheckpoints() { m_checkpoints.forget(); }
    // The last message on the clipboard as plain text.
    void copyMessage();

    void chapterOpened(int chapter, const QString &file) override;
    void lineCarriedOut(const CarriedOutLine &line) override;
    void messageShown(const ShownMessage &message) override;
    void stopPassed(int line) override;
    void stopped(const ReadingStop &stop) override;

private:
    // Closes the history, the focus back on the message area, the waiting
    // message told again or not.
    void closeHistory(MessageAnnouncer::Waiting waiting);

    void entryChosen(size_t index);
    bool isCurrentStop(size_t index) const;
    const ReplayCheckpoints::Checkpoint *checkpointBefore(int16_t chapter, int line) const;
    QString chapterPath(int16_t chapter) const;
    void showSkipMark(bool skipping);
    // Skipping passes unread messages too while Shift is held with Ctrl.
    void takeSkipKindFromShift();

    ReadingWindow &m_window;
    Program &m_program;
    TextHistory m_history;
    ChapterSnapshot m_chapterStart;
    ReplayCheckpoints m_checkpoints;
    TextHistoryView *m_historyView { nullptr };
    QLabel *m_skipMark { nullptr };
    QLabel *m_resumeHint { nullptr };
    bool m_controlHeld { false };
    // Ctrl took part in a copy, or skipping ended at an unread message or a
    // dialog, and Ctrl is still held: no skipping until it is pressed again.
    bool m_controlSpent { false };
    // Where End takes the chapter being read, while the reading is before it.
    std::optional<int> m_resumeLine;
    bool m_firstStopOfChapter { false };
    bool m_checkpointsKept { true };
};
