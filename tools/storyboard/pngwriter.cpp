#include "tools/storyboard/pngwriter.h"

#include <QImageWriter>
#include <QSaveFile>

namespace {

int threadCount(int asked)
{
    return asked > 0 ? asked : std::max(1, QThread::idealThreadCount());
}

} // namespace

PngWriter::PngWriter(int threads, int quality)
    : m_quality(quality)
    , m_slots(2 * threadCount(threads))
{
    m_pool.setMaxThreadCount(threadCount(threads));
}

PngWriter::~PngWriter()
{
    m_pool.waitForDone();
}

void PngWriter::write(QImage image, const QString &path)
{
    m_slots.acquire();
    const qint64 index = m_next++;
    m_pool.start([this, image = std::move(image), path, index] {
        QSaveFile file(path);
        bool written = file.open(QIODevice::WriteOnly);
        if (written) {
            QImageWriter writer(&file, "png");
            writer.setQuality(m_quality);
            written = writer.write(image) && file.commit();
        }
        if (!written) {
            const QMutexLocker lock(&m_mutex);
            if (m_failedAt < 0 || index < m_failedAt) {
                m_failedAt = index;
                m_failure = path;
            }
        }
        m_slots.release();
    });
}

bool PngWriter::finish()
{
    m_pool.waitForDone();
    return failure().isEmpty();
}

QString PngWriter::failure() const
{
    const QMutexLocker lock(&m_mutex);
    return m_failure;
}
