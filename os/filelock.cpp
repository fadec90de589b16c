#include "os/filelock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{
}

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::lock(int timeoutMs)
{
    if (m_fd >= 0)
        return Result::Locked;
    m_error.clear();
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::CannotCreate;
    }
    // flock rather than fcntl's record locks: those belong to the process
    // and vanish when any of its handles on the file is closed, while a
    // flock belongs to this one open file.
    QElapsedTimer waited;
    waited.start();
    int pauseMs = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Result::Locked;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return Result::CannotCreate;
        }
        if (waited.elapsed() >= timeoutMs)
            break;
        // A holder keeps the lock for the milliseconds of one write, so
        // short pauses find it free soon after it is.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pauseMs, timeoutMs - waited.elapsed())));
        pauseMs = std::min(pauseMs * 2, 20);
    }
    ::close(fd);
    return Result::Busy;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    // Closing the file releases the lock; the file itself stays, so that
    // a waiting copy never locks a file that is about to go.
    ::close(m_fd);
    m_fd = -1;
}
