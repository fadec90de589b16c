#pragma once

#include "os/timersource.h"

#include <functional>
#include <memory>

// Skipping and holding the reading. Skipping (the reader holds Ctrl): a
// waiting message goes on after a short glimpse and a pause ends at once,
// each by the skip timer. Held (the reader looks at something over the
// reading, the text history): no timer of the reading fires, skipping ends,
// and an automatic advance that was pending runs its full delay again when
// the hold is released.
class SkipAndHold {
public:
    // What skipping passes: messages already read, ending at the first
    // unread one (skipping then ends), or every message.
    enum class Kind { ReadMessages, Everything };
    // What the reading waits at, as skipping sees it.
    enum class Wait { Nothing, Message, Pause, Closed };

    static constexpr int kGlimpseMs = 120;
    // Skipping that begins while a message waits leaves it a little longer
    // first, so that Ctrl+C can still copy it.
    static constexpr int kStartMs = 400;

    // waitingAt tells what the reading waits at now; goOn is called when
    // the skip timer fires at a stop while skipping; changed hears every
    // change of skipping. autoAdvance is the reading's own timer, held with
    // the reading.
    SkipAndHold(TimerSource &timers, Timer &autoAdvance, std::function<Wait()> waitingAt, std::function<void()> goOn,
        std::function<void(bool skipping)> changed);

    void setSkipping(bool skipping);
    bool isSkipping() const { return m_skipping; }
    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }
    // A stop was reached: skipping goes on from it after its interval.
    void arm();
    // Every timer stops with the reading.
    void stop() { m_timer->setEnabled(false); }

    void setHeld(bool held);
    bool isHeld() const { return m_held; }

private:
    void timeout();

    std::unique_ptr<Timer> m_timer;
    Timer &m_autoAdvance;
    std::function<Wait()> m_waitingAt;
    std::function<void()> m_goOn;
    std::function<void(bool)> m_changed;
    bool m_skipping { false };
    Kind m_kind { Kind::ReadMessages };
    bool m_held { false };
    bool m_autoHeld { false }; // the automatic advance was pending when the reading was held
};
