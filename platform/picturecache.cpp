#include "platform/picturecache.h"

#include <algorithm>
#include <QFileInfo>

Picture PictureCache::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return loadPictureFile(path);
    const qint64 size = info.size();
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    const QDateTime changed = info.fileTime(QFileDevice::FileMetadataChangeTime);

    const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &entry) { return entry.path == path; });
    if (held != m_held.end()) {
        if (held->size == size && held->modified == modified && held->changed == changed) {
            Picture picture = held->picture;
            std::rotate(held, held + 1, m_held.end());
            return picture;
        }
        m_held.erase(held);
    }
    Picture picture = loadPictureFile(path);
    if (m_held.size() >= kCapacity)
        m_held.erase(m_held.begin());
    m_held.push_back({ path, size, modified, changed, picture });
    return picture;
}
