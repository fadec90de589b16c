#include "engine/storydriver.h"

StoryDriver::StoryDriver(ReadingEngine &engine, Scope scope)
    : m_engine(engine)
    , m_scope(scope)
{
}

int StoryDriver::run(const StopHandler &onStop)
{
    m_engine.openingTimer().fire();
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
        m_engine.pauseTimer().fire();
        return true;
    case ReadingEngine::State::BetweenChapters:
        if (m_scope == Scope::OneChapter)
            return false;
        m_engine.nextChapterTimer().fire();
        return true;
    default:
        return false;
    }
}
