#pragma once

#include "media/picture.h"

#include <exception>
#include <functional>
#include <QStringList>
#include <vector>

class QThreadPool;

// A picture file's outcome: the picture, or the fault its loading raised.
struct LoadedPicture {
    Picture picture;
    std::exception_ptr fault;
};

// The threads that decode pictures beside the reader's own.
QThreadPool &pictureDecoders();

// Loads several picture files at once, one on the calling thread and the
// others on the decoding threads, and gives each outcome in the
// order of the paths. Decoding is most of a character table's time, and the
// files do not depend on each other; what the caller does with the outcomes,
// in order, decides which fault is raised. load must be safe to call from
// several threads at once (loadPictureFile is). Never called from one of the
// decoding threads.
std::vector<LoadedPicture> loadPicturesTogether(
    const QStringList &paths, const std::function<Picture(const QString &)> &load);
