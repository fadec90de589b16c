#pragma once

#include <QString>

// An exclusive lock between processes, held on a lock file that is never
// deleted. The kernel holds the lock for the open file, so it goes with its
// holder however that ends, a kill included: no copy of the program ever
// has to decide whether a lock left on disk is still alive.
class FileLock {
public:
    enum class Result {
        Locked,
        Busy, // another holder kept it for the whole wait
        CannotCreate, // the lock file could not be created or opened
    };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits up to timeoutMs for the lock; 0 tries once.
    Result lock(int timeoutMs);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // Why the last lock() gave CannotCreate.
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    int m_fd { -1 };
    QString m_error;
};
