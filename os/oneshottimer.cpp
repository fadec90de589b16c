#include "os/oneshottimer.h"

OneShotTimer::OneShotTimer(QObject *parent, int interval)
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
