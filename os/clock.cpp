/*
 * Gives the time and one-shot alarms in two ways: the system clock runs real timers, while the
 * virtual clock jumps straight to its next alarm. Virtual alarms wait in a list whose entries are
 * shared with their handles; a zero timer takes the earliest, moves the time to it, calls it and
 * schedules the next. Destroying a handle cancels its alarm with either clock.
 */
#include "os/clock.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

class SystemAlarm : public Clock::Alarm {
public:
    SystemAlarm(qint64 delayMs, QObject *context, std::function<void()> due)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(due));
        // A time already past gives a delay of 0; one too far off for an int is cut to about 24.8
        // days.
        m_timer.start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    }

private:
    QTimer m_timer;
};

class SystemClock : public Clock {
public:
    SystemClock() { m_started.start(); }
    qint64 nowMs() const override { return m_started.elapsed(); }
    std::unique_ptr<Alarm> callAt(qint64 atMs, QObject *context, std::function<void()> due) override
    {
        return std::make_unique<SystemAlarm>(atMs - nowMs(), context, std::move(due));
    }

private:
    QElapsedTimer m_started;
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

struct VirtualClock::Entry {
    qint64 at { 0 };
    quint64 order { 0 };
    QPointer<QObject> context;
    std::function<void()> due;
    bool cancelled { false };
};

class VirtualClock::VirtualAlarm : public Clock::Alarm {
public:
    explicit VirtualAlarm(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry))
    {
    }
    ~VirtualAlarm() override { m_entry->cancelled = true; }

private:
    std::shared_ptr<Entry> m_entry;
};

VirtualClock::VirtualClock() = default;
VirtualClock::~VirtualClock() = default;

std::unique_ptr<Clock::Alarm> VirtualClock::callAt(qint64 atMs, QObject *context, std::function<void()> due)
{
    static quint64 order = 0;
    auto entry = std::make_shared<Entry>(Entry { std::max(atMs, m_now), ++order, context, std::move(due), false });
    m_entries.push_back(entry);
    schedule();
    return std::make_unique<VirtualAlarm>(entry);
}

void VirtualClock::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A zero timer runs when the event loop has handled what is pending, so
    // that everything due before the jump happens first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before ringing, so that a due function that runs an event loop of its own can
        // still have later alarms ring in it.
        m_scheduled = false;
        ringNext();
    });
}

void VirtualClock::ringNext()
{
    std::erase_if(m_entries, [](const std::shared_ptr<Entry> &entry) { return entry->cancelled || !entry->context; });
    if (m_entries.empty())
        return;
    // Alarms for the same time ring in the order they were set: with 250, 100 and 100, the two at
    // 100 ring first, one per turn, then the time jumps to 250.
    const auto next = std::min_element(m_entries.begin(), m_entries.end(),
        [](const auto &a, const auto &b) { return a->at != b->at ? a->at < b->at : a->order < b->order; });
    std::shared_ptr<Entry> entry = *next;
    m_entries.erase(next);
    m_now = std::max(m_now, entry->at);
    entry->cancelled = true;
    if (entry->context)
        entry->due();
    if (!m_entries.empty())
        schedule();
}
