#pragma once

#include "os/timersource.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A timer that fires only when a test or a tool says so.
class ManualTimer : public Timer {
public:
    int interval() const override { return m_interval; }
    void setInterval(int milliseconds) override { m_interval = milliseconds; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

    // Fires the timer now, as if its interval had run out; nothing happens
    // when it is not enabled.
    void fire();

private:
    friend class ManualTimerSource;
    ManualTimer(int interval, std::function<void()> timeout);

    int m_interval { 0 };
    bool m_enabled { false };
    std::function<void()> m_timeout;
};

// The timers of a program that nobody waits in front of: none fires by
// itself. Each is found by the role it was made for, the newest first.
class ManualTimerSource : public TimerSource {
public:
    ManualTimerSource();
    ~ManualTimerSource() override;

    std::unique_ptr<Timer> makeTimer(const char *role, int interval, std::function<void()> timeout) override;

    // The newest timer of the role that still exists, or none.
    ManualTimer *find(const char *role) const;
    // As find, for a caller that knows the timer exists: a missing one ends
    // the program with a message naming the role.
    ManualTimer &timer(const char *role) const;

private:
    class Tracked;
    struct Entry {
        std::string role;
        ManualTimer *timer;
    };
    // Shared with the timers, which may outlive the source.
    std::shared_ptr<std::vector<Entry>> m_entries;
};
