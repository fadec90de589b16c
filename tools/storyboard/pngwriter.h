#pragma once

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

// Writes PNG files on a few cores while the caller goes on. Each encoder
// holds one picture at a time, and write() waits while every encoder has
// one, so memory stays the same however many are written. The files hold
// the same bytes whatever the number of threads: each is encoded on its
// own, at one compression level.
class PngWriter {
public:
    // Qt's PNG quality: 80 is zlib level 1, a little larger files for a
    // fraction of the time; -1 is Qt's default level.
    static constexpr int kFastQuality = 80;

    // threads 0: as many as pay off on this machine (see encoderCount).
    explicit PngWriter(int threads = 0, int quality = kFastQuality);
    ~PngWriter();
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    void write(QImage image, const QString &path);
    // Waits for every file asked for; false when one could not be written.
    bool finish();
    // The first file that could not be written, in the order asked for.
    QString failure() const;

private:
    QThreadPool m_pool;
    int m_quality { kFastQuality };
    QSemaphore m_slots;
    mutable QMutex m_mutex;
    qint64 m_next { 0 };
    qint64 m_failedAt { -1 };
    QString m_failure;
};
