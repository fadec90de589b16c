#pragma once

#include <functional>
#include <memory>

// A window timer with the forms runtime's semantics: an enabled flag and an
// interval in milliseconds; enabling starts a full interval; an interval of 0
// never fires. The timer disables itself before it calls its routine, so each
// firing is a one-shot until it is enabled again.
class Timer {
public:
    virtual ~Timer() = default;

    virtual int interval() const = 0;
    // Changing the interval of an enabled timer starts the new interval afresh.
    virtual void setInterval(int milliseconds) = 0;

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Where timers come from: the machine's, or a test's that fire only when
// told, so that no test waits for an interval to run out.
class TimerSource {
public:
    virtual ~TimerSource() = default;

    // A disabled timer that calls timeout when it fires. The role names the
    // timer for a source that tells its timers apart.
    virtual std::unique_ptr<Timer> makeTimer(const char *role, int interval, std::function<void()> timeout) = 0;

    // The event loop's timers, shared by everything that does not get others.
    static TimerSource &system();
};
