/*
 * Alternates between showing a stop to the handler and moving the engine past it, by firing the
 * timer that the state waits on or by continuing at a message. run() fires the opening timer and
 * then shares the loop of readOn(), which asks for the state afresh each round because going on
 * changes it.
 */
#include "harness/storydriver.h"

#include "engine/readingtimers.h"

StoryDriver::StoryDriver(ReadingEngine &engine, ManualTimerSource &timers, Scope scope)
    : m_engine(engine)
    , m_timers(timers)
    , m_scope(scope)
{
}

int StoryDriver::run(const StopHandler &onStop)
{
    fire(readingtimers::kOpening);
    return readOn(onStop);
}

int StoryDriver::readOn(const StopHandler &onStop)
{
    int stops = 0;
    while (!m_engine.hasFailed()) {
        switch (m_engine.state()) {
        case ReadingEngine::State::WaitingForReader:
        case ReadingEngine::State::TimedWait:
        case ReadingEngine::State::BetweenChapters:
        case ReadingEngine::State::Finished:
            break;
        default:
            // Closed (a replay that ends below the progress) or still
            // running after a fault: there is no stop to show.
            return stops;
        }
        // Counted before the handler is asked, so the stop at which it returns false is included.
        ++stops;
        if (onStop && !onStop(m_engine.lastStop()))
            return stops;
        if (!goOn())
            return stops;
    }
    return stops;
}

bool StoryDriver::goOn()
{
    switch (m_engine.state()) {
    case ReadingEngine::State::WaitingForReader:
        if (m_goOnAtMessage)
            m_goOnAtMessage();
        else
            m_engine.continueReading();
        return true;
    case ReadingEngine::State::TimedWait:
        fire(readingtimers::kPause);
        return true;
    case ReadingEngine::State::BetweenChapters:
        // The stop between chapters has been counted by now: two messages and the chapter's end
        // make 3.
        if (m_scope == Scope::OneChapter)
            return false;
        fire(readingtimers::kNextChapter);
        return true;
    default:
        return false;
    }
}

void StoryDriver::fire(const char *role)
{
    // A role without a timer is passed over, as fire() passes over a disabled timer.
    if (ManualTimer *timer = m_timers.find(role))
        timer->fire();
}
