#pragma once

#include "engine/readingobserver.h"
#include "engine/services.h"
#include "engine/storyfault.h"
#include "program/program.h"

#include <functional>
#include <memory>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QLocalServer;
class StoryFaultWindow;

// A reading for the story's author (--live): the story's chapters,
// pictures, sounds and profile.txt are watched, and at every save the
// reading window goes back to where it was in the new text, exactly as a
// reading from the chapter's start would show it there. The stop it was at
// is found again in the new text as the storyboard's comparison pairs stops
// (the same line, the line moved, or its message edited), else the nearest
// earlier stop. A save while a message types goes back to that message in
// the new text at once; one while a dialog or a sound that waits holds the
// reading up is carried out at the next stop. A save with a fault in the
// chapter leaves the reading as it was and shows the fault until the next
// save. F5 reloads by hand, and the
// author's tools can ask for a line over a local socket named for the
// story. Nothing is written to the store on the way.
class LiveStory : public QObject, public ReadingObserver, public LiveReading {
    Q_OBJECT
public:
    static constexpr int kReloadKey = 116; // F5
    // How long a save settles before the reload: long enough for an
    // editor's burst of writes and renames, short enough to feel at once.
    static constexpr int kSettleMs = 80;

    // dryRuns reads a chapter through unseen, for its stops and its first
    // fault; it outlives the live reading.
    LiveStory(Program &program, ChapterDryRuns &dryRuns);
    ~LiveStory() override;

    void attach(ReadingWindow &window) override;
    void detach(ReadingWindow &window) override;
    // F5.
    bool keyDown(int &keyCode) override;

    // Reads the files again and goes back to the same stop; false when
    // nothing moved (no stop to go back to, or a fault, now shown).
    bool reload();
    // Goes to a line ("dat/r01:12"), as --warp would start there; false
    // when it did not, with why not in refusal unless it goes there at the
    // reading's next stop.
    bool warpTo(const QString &place, QString *refusal = nullptr);

    StoryFaultWindow &faultWindow() { return *m_faultWindow; }
    // The program's reporter of run-time errors during a live reading: a
    // fault shows in the fault window and the reading waits for the next
    // save instead of ending.
    ErrorReporter &faultReporter() { return m_faultReporter; }
    // Listens for the tools on the story's socket; false when it cannot.
    bool listen();

    void chapterOpened(int chapter, const QString &file) override;
    void stopped(const ReadingStop &stop) override;

signals:
    // After every reload, whether it moved the reading or not.
    void reloadDone(bool moved);

private:
    class FaultReporter : public ErrorReporter {
    public:
        explicit FaultReporter(LiveStory &live)
            : m_live(live)
        {
        }
        void report(const RuntimeError &error) override;

    private:
        LiveStory &m_live;
    };

    void watchFiles();
    void readRequests();
    // The stops of the chapter being read, as its file now reads.
    void learnChapter(int chapter);
    // Where the reading is in the chapter being read: the stop it waits at,
    // or the line its advance has got to while it types a message.
    std::optional<ReadingStop> placeOfReading() const;
    // The reading is in the middle of an advance that goes on from a
    // dialog's answer or a sound's end: a replay now would be undone by it.
    bool isHeldUp() const;
    int targetLine(const std::optional<ReadingStop> &from, const std::vector<ReadingStop> &newStops) const;

    Program &m_program;
    ChapterDryRuns &m_dryRuns;
    ReadingWindow *m_window { nullptr };
    QFileSystemWatcher m_watcher;
    // A save is often a burst of events (a temporary file written, renamed
    // over the old one, its folder changed); one reload follows the burst.
    QTimer m_settle;
    std::unique_ptr<QLocalServer> m_channel;
    std::unique_ptr<StoryFaultWindow> m_faultWindow;
    int m_chapter { -1 };
    std::vector<ReadingStop> m_stops; // of m_chapter, as last read without fault
    std::optional<ReadingStop> m_stop; // where the reading waits
    FaultReporter m_faultReporter { *this };
    bool m_faulted { false }; // the reading met a fault and waits for a save
    // Asked for while the reading was held up; carried out at its next stop.
    bool m_reloadOwed { false };
    std::optional<QString> m_warpOwed;
};
