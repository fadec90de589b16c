#include "tools/storyboard/pngwriter.h"

#include <algorithm>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// The encoders, and with them the pictures in hand: one each. Every
// encoder costs its grab of the window (about 1.2 MiB) and its compressor's
// state (a quarter of a MiB), and it pays off only while the reading makes
// pictures faster than the encoders take them. A picture takes a core
// several times as long to encode as the reading takes to reach the next
// stop, and at about eight encoders they keep up with it: fifteen made the
// run a little shorter for 6 MiB more at the peak, and so did a second
// picture waiting for each of eight encoders, for 10 MiB more.
constexpr int kMostEncoders = 8;

int encoderCount(int asked)
{
    return asked > 0 ? asked : std::clamp(QThread::idealThreadCount(), 1, kMostEncoders);
}

} // namespace

PngWriter::PngWriter(int threads, int quality)
    : m_quality(quality)
    , m_slots(encoderCount(threads))
{
    m_pool.setMaxThreadCount(encoderCount(threads));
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
