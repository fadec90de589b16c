#include "engine/skipandhold.h"

#include "engine/readingtimers.h"

SkipAndHold::SkipAndHold(TimerSource &timers, Timer &autoAdvance, std::function<Wait()> waitingAt,
    std::function<void()> goOn, std::function<void(bool skipping)> changed)
    : m_timer(timers.makeTimer(readingtimers::kSkip, kGlimpseMs, [this] { timeout(); }))
    , m_autoAdvance(autoAdvance)
    , m_waitingAt(std::move(waitingAt))
    , m_goOn(std::move(goOn))
    , m_changed(std::move(changed))
{
}

void SkipAndHold::setSkipping(bool skipping)
{
    if (skipping == m_skipping || m_waitingAt() == Wait::Closed)
        return;
    m_skipping = skipping;
    m_changed(skipping);
    if (!skipping) {
        m_timer->setEnabled(false);
        return;
    }
    arm();
    if (m_timer->isEnabled() && m_waitingAt() == Wait::Message)
        m_timer->setInterval(kStartMs);
}

void SkipAndHold::arm()
{
    if (!m_skipping || m_held)
        return;
    // A waiting message stays long enough to be glimpsed; a pause ends with
    // the next round of window messages, so that letting go of Ctrl is seen
    // between any two stops.
    const Wait wait = m_waitingAt();
    if (wait == Wait::Message)
        m_timer->setInterval(kGlimpseMs);
    else if (wait == Wait::Pause)
        m_timer->setInterval(1);
    else
        return;
    m_timer->setEnabled(true);
}

void SkipAndHold::timeout()
{
    const Wait wait = m_waitingAt();
    if (!m_skipping || m_held || (wait != Wait::Message && wait != Wait::Pause))
        return;
    m_goOn();
}

void SkipAndHold::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held) {
        setSkipping(false);
        m_autoHeld = m_autoAdvance.isEnabled();
        m_autoAdvance.setEnabled(false);
        return;
    }
    if (m_autoHeld && m_waitingAt() == Wait::Message)
        m_autoAdvance.setEnabled(true);
    m_autoHeld = false;
}
