#pragma once

#include <functional>
#include <memory>
#include <QObject>
#include <QtGlobal>

// Time as the program waits on it: the machine's monotonic clock, or a
// virtual one in tests, which jumps to the next moment anything waits for
// as soon as the event loop has nothing else to do, so that a test of a
// two-second sound takes no real time and still sees the same order of
// events.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start.
    virtual qint64 nowMs() const = 0;

    // Runs due from the event loop once the clock has reached atMs, unless
    // the returned handle was destroyed first (or context was). Due at once
    // when atMs has passed.
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };
    virtual std::unique_ptr<Alarm> callAt(qint64 atMs, QObject *context, std::function<void()> due) = 0;

    // The machine's clock, shared by everything that does not get another.
    static Clock &system();
};

// The virtual clock of tests. Nothing moves it but the alarms: when the event
// loop is idle and an alarm is set, the clock jumps to it and rings it.
class VirtualClock : public QObject, public Clock {
    Q_OBJECT
public:
    VirtualClock();
    ~VirtualClock() override;

    qint64 nowMs() const override { return m_now; }
    std::unique_ptr<Alarm> callAt(qint64 atMs, QObject *context, std::function<void()> due) override;

private:
    struct Entry;
    class VirtualAlarm;
    void schedule();
    void ringNext();

    qint64 m_now { 0 };
    std::vector<std::shared_ptr<Entry>> m_entries;
    bool m_scheduled { false };
};
