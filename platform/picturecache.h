#pragma once

#include "platform/picture.h"

#include <QDateTime>
#include <QString>
#include <vector>

// The pictures that one window loaded last, decoded once while their files
// stay the same. A chapter shows the same few pictures again and again, and
// going back in it carries every picture line out again; decoding each file
// anew would cost most of that time. A file is decoded again as soon as its
// size or its times change; one that is missing, unreadable or no regular
// file any more goes to the loader itself, so that every fault is raised as
// without the cache.
class PictureCache {
public:
    static constexpr size_t kCapacity = 24;

    Picture load(const QString &path);

private:
    struct Held {
        QString path;
        qint64 size { 0 };
        QDateTime modified;
        QDateTime changed;
        Picture picture;
    };

    std::vector<Held> m_held; // the most recently used last
};
