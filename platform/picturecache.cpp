#include "platform/picturecache.h"

#include <ctime>
#include <QFile>
#include <sys/stat.h>

namespace {

// A file changed this recently may change again within the resolution of
// its time stamps and look unchanged; it is not kept.
constexpr qint64 kSettledNs = 2'000'000'000;

qint64 nowNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

PictureCache::PictureCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

Picture PictureCache::load(const QString &path)
{
    struct stat info { };
    const bool known = !path.isEmpty() && !path.contains(QChar(u'\0'))
        && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
    // Whatever is not a plain file, or is gone, gets the loader's own report.
    if (!known)
        return loadPictureFile(path);
    const qint64 modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const qint64 changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;

    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (entry->size == info.st_size && entry->modifiedNs == modifiedNs && entry->changedNs == changedNs
            && entry->device == info.st_dev && entry->inode == info.st_ino) {
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return m_entries.front().picture;
        }
        m_heldBytes -= entry->picture.image().sizeInBytes();
        m_entries.erase(entry);
        break;
    }

    Picture picture = loadPictureFile(path);
    const qint64 bytes = picture.image().sizeInBytes();
    if (bytes > m_maxBytes || nowNs() - modifiedNs < kSettledNs)
        return picture;
    m_entries.push_front(
        { path, qint64(info.st_size), modifiedNs, changedNs, quint64(info.st_dev), quint64(info.st_ino), picture });
    m_heldBytes += bytes;
    while (m_heldBytes > m_maxBytes && !m_entries.empty()) {
        m_heldBytes -= m_entries.back().picture.image().sizeInBytes();
        m_entries.pop_back();
    }
    return picture;
}
