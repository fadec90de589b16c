#include "os/oneshottimer.h"

OneShotTimer::OneShotTimer(int interval, QObject *parent)
    : QObject(parent)
    , m_interval(interval)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OneShotTimer::fire);
}

void OneShotTimer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    if (m_enabled)
        restart();
}

void OneShotTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        restart();
    else
        m_timer.stop();
}

void OneShotTimer::fire()
{
    if (!m_enabled)
        return;
    m_enabled = false;
    m_timer.stop();
    emit timeout();
}

void OneShotTimer::restart()
{
    m_timer.stop();
    if (m_interval > 0)
        m_timer.start(m_interval);
}

namespace {

class EventLoopTimerSource : public TimerSource {
public:
    std::unique_ptr<Timer> makeTimer(const char *, int interval, std::function<void()> timeout) override
    {
        auto timer = std::make_unique<OneShotTimer>(interval);
        QObject::connect(timer.get(), &OneShotTimer::timeout, timer.get(), std::move(timeout));
        return timer;
    }
};

} // namespace

TimerSource &TimerSource::system()
{
    static EventLoopTimerSource source;
    return source;
}
