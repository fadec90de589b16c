#include "platform/soundcache.h"

#include <QFile>
#include <sys/stat.h>

SoundCache::SoundCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

std::optional<WavFile> SoundCache::load(const QString &path, WavFile::Error *error)
{
    struct stat info { };
    const bool known = !path.isEmpty() && !path.contains(QChar(u'\0'))
        && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
    if (!known)
        return WavFile::load(path, error);
    const qint64 modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;

    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (entry->size == info.st_size && entry->modifiedNs == modifiedNs && entry->device == info.st_dev
            && entry->inode == info.st_ino) {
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
    if (!sound || sound->pcm().size() > m_maxBytes)
        return sound;
    m_entries.push_front(
        { path, qint64(info.st_size), modifiedNs, quint64(info.st_dev), quint64(info.st_ino), *sound });
    m_heldBytes += sound->pcm().size();
    while (m_heldBytes > m_maxBytes && !m_entries.empty()) {
        m_heldBytes -= m_entries.back().sound.pcm().size();
        m_entries.pop_back();
    }
    return sound;
}
