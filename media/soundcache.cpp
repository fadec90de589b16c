/*
 * Keeps the list in order of use: a hit moves to the front, and a newly read sound pushes others
 * off the back until the bytes held fit.
 */
#include "media/soundcache.h"

SoundCache::SoundCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

std::optional<WavFile> SoundCache::load(const QString &path, WavFile::Error *error)
{
    // Taken before the read, so that a change in between that alters the stamp makes the next load
    // read again.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp)
        return WavFile::load(path, error);

    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (entry->stamp == *stamp) {
            m_entries.splice(m_entries.begin(), m_entries, entry);
            if (error)
                *error = WavFile::Error::None;
            return m_entries.front().sound;
        }
        m_heldBytes -= entry->sound.pcm().size();
        m_entries.erase(entry);
        break;
    }

    std::optional<WavFile> sound = WavFile::load(path, error);
    // A sound larger than the whole bound would push out every entry, itself included.
    if (!sound || sound->pcm().size() > m_maxBytes)
        return sound;
    m_entries.push_front({ path, *stamp, *sound });
    m_heldBytes += sound->pcm().size();
    while (m_heldBytes > m_maxBytes && !m_entries.empty()) {
        m_heldBytes -= m_entries.back().sound.pcm().size();
        m_entries.pop_back();
    }
    return sound;
}
