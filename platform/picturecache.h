#pragma once

#include "platform/picture.h"

#include <list>
#include <QString>

// Decoded pictures by file, for a reading that loads the same few pictures
// many times and never looks at them, such as a check of a long story. A
// picture counts only while its file keeps its size, its modification and
// status-change times and its identity; a changed file is read and decoded
// again, and a file modified in the last two seconds, which could change
// again unseen within its time stamps' resolution, is not kept. Only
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
        qint64 size { 0 };
        qint64 modifiedNs { 0 };
        qint64 changedNs { 0 };
        quint64 device { 0 };
        quint64 inode { 0 };
        Picture picture;
    };

    qint64 m_maxBytes { DefaultMaxBytes };
    qint64 m_heldBytes { 0 };
    std::list<Entry> m_entries; // the one used last first
};
