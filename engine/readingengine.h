#pragma once

#include "engine/chapterrunner.h"
#include "engine/commandinterpreter.h"
#include "engine/readerfrontend.h"
#include "engine/readingobserver.h"
#include "engine/services.h"
#include "engine/skipandhold.h"
#include "engine/typewriter.h"
#include "os/timersource.h"
#include "settings/programstate.h"
#include "settings/readmarks.h"
#include "story/scenariofile.h"

#include <deque>
#include <memory>
#include <optional>
#include <QObject>
#include <vector>

// The reading of a story, chapter by chapter: opens the chapter file of the
// current chapter, carries out its lines until one says stop, and resumes on
// the reader's word or its timers. It draws nothing itself: everything the
// reader sees goes through its front end, and every line carried out and
// every stop is told to its observers. Its jobs are its parts': the chapter
// runner reads the file, the command interpreter says what each line does,
// the typewriter types the messages, and SkipAndHold skips and holds; the
// engine keeps the timers, the stops, the fast-forward and the chapter-end
// rules.
class ReadingEngine : public QObject, private CommandInterpreter::Reading {
    Q_OBJECT
public:
    // The reading's conditions, one at a time.
    enum class State { Starting, Running, WaitingForReader, TimedWait, BetweenChapters, Finished, Closed };

    ReadingEngine(ProgramState &state, const Services &services, ReaderFrontEnd frontEnd);
    ~ReadingEngine() override;

    void addObserver(ReadingObserver &observer) { m_observers.push_back(&observer); }
    void removeObserver(ReadingObserver &observer);

    State state() const { return m_state; }
    bool isWaitingForReader() const { return m_state == State::WaitingForReader; }
    // Whether an advance is letting window messages run between two of its
    // steps (a character of a message typed, a character drawn on the
    // stage). A replay started by one of them (fastForward,
    // fastForwardFrom, readOnFrom) overtakes the advance: it ends there,
    // and what it had still to do, of a text the replay has left, is not
    // done. In a dialog or a sound that waits the advance cannot be
    // overtaken, since it goes on from what they answer.
    bool isBetweenSteps() const { return m_betweenSteps; }
    // Whether a run-time error was reported. The program ends at the report;
    // a tool that reads on stops here.
    bool hasFailed() const { return m_failed; }
    // The last stop reached, as the observers were told of it.
    const ReadingStop &lastStop() const { return m_lastStop; }

    // The reading window was loaded: the start timer runs and the automatic
    // delay is set.
    void start();
    // The reading window was closed: every timer stops, the file is closed,
    // and an advance in progress ends at its next yield.
    void close();

    // The reader's word to go on (Enter, Space, a click on "▼").
    void continueReading();
    // The reader settings dialog over the reading, then the automatic delay
    // afresh.
    void openReaderSettings();

    // What a fast-forward is for. A reading that starts at a line (a warp)
    // tells the observers of the chapter's opening and of the message on
    // the line it lands on, as a reading that got there would have. A
    // return to a stop already read (going back in the history) tells them
    // nothing they have not heard.
    enum class FastForward { StartReading, ReturnToStop };

    // Opens a chapter and carries out its lines up to and including lastLine
    // silently: no pauses, sounds, dialogs or yields, every stop on the way
    // passed at once, and the observers told nothing but what the kind of
    // fast-forward says. The stage, the character table, the caption and the
    // message area are then exactly as a reading that got there; reading
    // goes on normally from the next line, and stops there if the last
    // silent line was a stop. A lastLine of 0 opens the chapter as the
    // opening timer does. Faults are reported as in any event routine. A
    // witness, if given, is told of every message and stop passed on the
    // way, as if they had been read; of a stop, only where it is, since the
    // message area is settled only at the end.
    void fastForward(int16_t chapter, int lastLine, FastForward kind, ReadingObserver *witness = nullptr);
    bool isFastForwarding() const { return m_fastForwardLastLine > 0; }
    // Whether the chapter's file as it is now still stops at the line. The
    // file may have been edited since it was read; a return to a stop that
    // is no longer there would read on silently to the chapter's end, write
    // the progress and open the next chapter.
    bool chapterStopsAt(int16_t chapter, int line, const QString &asRead = {}) const;

    // Where the reading of a chapter stands between two lines: the chapter
    // file's position, the lines already read ahead of their turn and the
    // last line carried out. Taken when a stop has just been passed
    // (ReadingObserver::stopPassed), it is all of the engine's own state
    // that the rest of the chapter depends on.
    using Place = ChapterPlace;
    Place place() const;
    // A return to a stop (FastForward::ReturnToStop) that starts from a
    // place taken earlier in the same chapter instead of the chapter's
    // first line. The caller puts the stage back as it was there and
    // vouches that the chapter file has not changed since.
    void fastForwardFrom(const Place &from, int lastLine);
    // Reading goes on from a place taken earlier in the same chapter, every
    // line after it carried out as a reading that got there carries it out,
    // up to the next stop. The caller puts the stage back as it was there.
    void readOnFrom(const Place &from);
    // chapterStopsAt, reading the file from a place taken before the line.
    bool chapterStopsAt(const Place &from, int line, const QString &asRead = {}) const;
    // Where a stop that read asRead at the line stands in the chapter's file
    // as it is now (ChapterRunner::nearestStopAs).
    std::optional<int> nearestChapterStopAs(int16_t chapter, int line, const QString &asRead) const;

    // Skipping (the reader holds Ctrl): a typing message is finished at
    // once, a waiting message goes on after a short glimpse, a pause ends at
    // once and a sound that waits does not hold reading up. Dialogs still
    // come, and skipping ends at each of them.
    // Skipping itself is SkipAndHold's.
    static constexpr int kSkipGlimpseMs = SkipAndHold::kGlimpseMs;
    static constexpr int kSkipStartMs = SkipAndHold::kStartMs;
    void setSkipping(bool skipping);
    bool isSkipping() const;
    using SkipKind = SkipAndHold::Kind;
    void setSkipKind(SkipKind kind);
    SkipKind skipKind() const;

    // Held while the reader looks at something over the reading (the text
    // history): no timer of the reading fires and the reader's word is not
    // taken. Released, a pending automatic advance runs its full delay again,
    // as after the reader settings.
    void setHeld(bool held);

    // Carries out one line; true means stop reading. Faults propagate.
    bool executeLine(const ScenarioCommand &command);
    void openChapter(int16_t chapter);
    void advance();
    // An advance whatever the reading waits for (the hidden default button).
    void advanceNow();

signals:
    void skippingChanged(bool skipping);
    // Skipping what has been read is about to end at an unread message; a
    // receiver that learns the reader now wants everything skipped may still
    // set SkipKind::Everything.
    void unreadMessageReached();

private:
    // Thrown from a yield when the reading was closed during it; unwinds the
    // interrupted advance back to the event routine that started it.
    struct Closed { };
    // Thrown from a yield when a replay ran during it; unwinds the
    // overtaken advance back to the event routine that started it.
    struct Overtaken { };

    // Runs an event routine: reports a run-time error, and ends quietly when
    // the reading was closed in the middle of the routine.
    template <typename Work> void eventRoutine(Work &&work);
    void yieldToEvents() override;
    void throwIfClosed() const;
    void stopTimers();
    void chapterEnd();
    void beginAdvance();
    void endFastForward();
    void resumeAt(const Place &place);
    void tellStopPassed();
    void stop(ReadingStop::Kind kind);
    // Where the reading stops; and that with what the message area shows.
    ReadingStop placeOfStop(ReadingStop::Kind kind) const;
    ReadingStop stopHere(ReadingStop::Kind kind);
    void rememberPlace();
    void forgetPlace();
    // What every replay does first (fastForward, fastForwardFrom, readOnFrom).
    void startReplay();
    // What the commands ask of the reading.
    void waitFor(int milliseconds) override;
    void waitForReader() override;
    void playSound(const ScenarioCommand &command, SoundMode mode) override;
    void typeMessage(const ScenarioCommand &command) override;
    void askHeroName() override;
    void setAutoInterval();
    // The reader settings over the reading.
    void openSettingsDialog();
    void stopSound();
    SkipAndHold::Wait waitingAt() const;
    ShownMessage shownMessage(const ScenarioCommand &command, QStringList elements) const;
    void tellMessageShown(const ScenarioCommand &command, const QStringList &elements);
    void lookAhead();

    const Services &m_services;
    ReaderSettings &m_settings;
    ReaderFrontEnd m_frontEnd;
    Typewriter m_typewriter;
    CommandInterpreter m_commands;
    std::vector<ReadingObserver *> m_observers;
    State m_state { State::Starting };
    bool m_failed { false };

    std::unique_ptr<Timer> m_openingTimer;
    std::unique_ptr<Timer> m_nextChapterTimer;
    std::unique_ptr<Timer> m_autoAdvanceTimer;
    std::unique_ptr<Timer> m_pauseTimer;
    std::unique_ptr<SkipAndHold> m_skipAndHold;

    ChapterRunner m_chapterRunner;
    ReadingStop m_lastStop;
    int m_fastForwardLastLine { 0 }; // while fast-forwarding, the last line read silently
    FastForward m_fastForwardKind { FastForward::ReturnToStop };
    ReadingObserver *m_witness { nullptr }; // told of what a fast-forward passes
    bool m_betweenSteps { false }; // the advance under way yields to window messages
    unsigned m_replaysStarted { 0 }; // a yield that sees this change was overtaken
    // The key of the waiting message typed in this advance, and the last
    // waiting message the reader saw in this chapter: where the reader
    // stopped, should the reading close now.
    std::optional<ReadMarks::Key> m_waitingMessage;
    std::optional<ReadMarks::Place> m_placeInChapter;
    // The name the reader gave when this reading asked for it.
    std::optional<QString> m_heroNameAnswered;
};
