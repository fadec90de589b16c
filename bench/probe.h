#pragma once

// What the whole-program probes share: the process's peak resident memory
// and an exit that follows a window's first paint. tools/perf.sh reads the
// one line that a probe prints.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace probe {

// A field of /proc/self/status in kilobytes (VmHWM is the peak resident
// size, VmRSS the current one); -1 where the system has no such file.
inline long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// The wall clock in microseconds since the epoch, the same clock that the
// script's launch time is taken from, so that the difference is the time
// from the launch to the paint.
inline long long wallClockMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Ends the process once the window's first paint has been flushed. The paint
// event itself comes before the backing store is flushed to the screen, so the
// exit waits for the next turn of the event loop, which starts after the flush.
// The process ends without tearing down Qt, which is not part of the start-up
// that is being measured, and in the same way for every probe.
class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(QWidget &window)
        : m_window(window)
    {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [] {
                std::printf("painted_us=%lld vmhwm_kb=%ld\n", wallClockMicroseconds(), statusKb("VmHWM"));
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget &m_window;
    bool m_painted { false };
};

} // namespace probe
