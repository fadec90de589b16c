/*
 * Hands out timers whose callback runs only from fire(), and lists the living ones for lookup by
 * role. The caller owns each timer; the list holds plain pointers, which a timer's destructor
 * takes out again so that find() never returns a dead one. The source owns the list and the timers
 * refer to it weakly, so either side may go first.
 */
#include "harness/manualtimers.h"

#include <QtGlobal>

ManualTimer::ManualTimer(int interval, std::function<void()> timeout)
    : m_interval(interval)
    , m_timeout(std::move(timeout))
{
}

void ManualTimer::fire()
{
    if (!m_enabled)
        return;
    // Disabled before the callback runs, so that a callback which enables the timer again has the
    // last word.
    m_enabled = false;
    m_timeout();
}

// A manual timer that leaves the source's list when it ends.
class ManualTimerSource::Tracked : public ManualTimer {
public:
    Tracked(int interval, std::function<void()> timeout, std::weak_ptr<std::vector<Entry>> entries)
        : ManualTimer(interval, std::move(timeout))
        , m_entries(std::move(entries))
    {
    }
    ~Tracked() override
    {
        // Once the source is gone the lock gives null, and there is no list to leave.
        if (const auto entries = m_entries.lock())
            std::erase_if(*entries, [this](const Entry &entry) { return entry.timer == this; });
    }

private:
    std::weak_ptr<std::vector<Entry>> m_entries;
};

ManualTimerSource::ManualTimerSource()
    : m_entries(std::make_shared<std::vector<Entry>>())
{
}

ManualTimerSource::~ManualTimerSource() = default;

std::unique_ptr<Timer> ManualTimerSource::makeTimer(const char *role, int interval, std::function<void()> timeout)
{
    auto timer = std::make_unique<Tracked>(interval, std::move(timeout), m_entries);
    m_entries->push_back({ role, timer.get() });
    return timer;
}

ManualTimer *ManualTimerSource::find(const char *role) const
{
    for (auto entry = m_entries->rbegin(); entry != m_entries->rend(); ++entry) {
        if (entry->role == role)
            return entry->timer;
    }
    return nullptr;
}

ManualTimer &ManualTimerSource::timer(const char *role) const
{
    ManualTimer *found = find(role);
    if (!found)
        qFatal("no %s timer exists", role);
    return *found;
}
