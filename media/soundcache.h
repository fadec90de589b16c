#pragma once

#include "media/wavfile.h"
#include "os/filestamp.h"

#include <list>
#include <optional>
#include <QString>

// Decoded sound effects by file, so that a story that plays the same sound
// many times reads and decodes it once. An entry counts only while the file
// keeps its stamp (FileStamp); a changed file is read
// again. The sounds held add up to at most a bound, the oldest used going
// first.
class SoundCache {
public:
    static constexpr qint64 DefaultMaxBytes = 64 * 1024 * 1024;

    explicit SoundCache(qint64 maxBytes = DefaultMaxBytes);

    // As WavFile::load, from the cache where the file has not changed.
    std::optional<WavFile> load(const QString &path, WavFile::Error *error = nullptr);

private:
    struct Entry {
        QString path;
        FileStamp stamp;
        WavFile sound;
    };

    qint64 m_maxBytes { DefaultMaxBytes };
    qint64 m_heldBytes { 0 };
    std::list<Entry> m_entries; // the one used last first
};
