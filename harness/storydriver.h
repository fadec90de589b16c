#pragma once

#include "engine/readingengine.h"
#include "harness/manualtimers.h"

#include <functional>

// Reads a story from stop to stop as a reader who never lingers: Enter at
// every message, every pause ended at once, the next chapter opened at once.
// The storyboard, the tests and the benchmarks read this way.
class StoryDriver {
public:
    enum class Scope { WholeStory, OneChapter };
    // Called at every stop; returning false ends the reading there.
    using StopHandler = std::function<bool(const ReadingStop &)>;

    // The engine's timers come from timers, which the driver fires itself.
    StoryDriver(ReadingEngine &engine, ManualTimerSource &timers, Scope scope = Scope::WholeStory);

    // Opens the current chapter as the opening timer would and reads on
    // until the story ends, a run-time error is reported, the reading is
    // closed or the handler says stop. Returns the number of stops reached.
    int run(const StopHandler &onStop = {});
    // The same from where the reading stands now, for a reading that was
    // started otherwise (one that goes on from a place taken earlier).
    int readOn(const StopHandler &onStop = {});

    // Reads on from the stop the reading waits at; false when it waits at
    // none (or the scope ends there).
    bool goOn();

    // How the reader goes on at a waiting message; by default the engine
    // is told at once, as the reader's Enter tells it. A test may press the
    // real key instead.
    void setGoOnAtMessage(std::function<void()> goOnAtMessage) { m_goOnAtMessage = std::move(goOnAtMessage); }

private:
    void fire(const char *role);

    ReadingEngine &m_engine;
    ManualTimerSource &m_timers;
    Scope m_scope;
    std::function<void()> m_goOnAtMessage;
};
