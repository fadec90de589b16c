#pragma once

#include "media/picture.h"
#include "os/filestamp.h"

#include <list>
#include <QString>

// Decoded pictures by file, for a reading that loads the same few pictures
// many times and never looks at them, such as a check of a long story. A
// picture counts only while its file keeps its stamp (FileStamp); a changed
// file is read and decoded again, and a file that had not settled when it
// was read is not kept. Only
// pictures that loaded are kept: a file that fails is read
// every time, so that it fails the same way loadPictureFile fails. The
// pictures held add up to at most a bound, the oldest used going first.
class PictureCache {
public:
    static constexpr qint64 DefaultMaxBytes = 128 * 1024 * 1024;

    explicit PictureCache(qint64 maxBytes = DefaultMaxBytes);

    // As loadPictureFile, from the cache where the file has not changed.
    Picture load(const QString &path);

private:
    struct Entry {
        QString path;
        FileStamp stamp;
        Picture picture;
    };

    qint64 m_maxBytes { DefaultMaxBytes };
    qint64 m_heldBytes { 0 };
    std::list<Entry> m_entries; // the one used last first
};
