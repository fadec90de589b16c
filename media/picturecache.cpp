/*
 * Keeps decoded pictures in a list ordered by last use, matching each request by path and then by
 * the file's current stamp.
 */
#include "media/picturecache.h"

PictureCache::PictureCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

Picture PictureCache::load(const QString &path)
{
    // Whatever is not a plain file, or is gone, gets the loader's own report.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp)
        return loadPictureFile(path);

    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (entry->stamp == *stamp) {
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return m_entries.front().picture;
        }
        // Must precede the erase, which destroys the picture whose size is subtracted.
        m_heldBytes -= entry->picture.image().sizeInBytes();
        m_entries.erase(entry);
        break;
    }

    // The stamp predates this read, so a file changed meanwhile is held under its old stamp and
    // mismatches next time.
    Picture picture = loadPictureFile(path);
    const qint64 bytes = picture.image().sizeInBytes();
    if (bytes > m_maxBytes || !stamp->isSettled())
        return picture;
    m_entries.push_front({ path, *stamp, picture });
    m_heldBytes += bytes;
    // The new entry alone fits the bound, so eviction from the back stops before reaching it.
    while (m_heldBytes > m_maxBytes && !m_entries.empty()) {
        m_heldBytes -= m_entries.back().picture.image().sizeInBytes();
        m_entries.pop_back();
    }
    return picture;
}
