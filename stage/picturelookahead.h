#pragma once

#include "media/picture.h"
#include "os/filechangenotices.h"

#include <memory>
#include <QMutex>
#include <QStringList>
#include <vector>

// Pictures decoded ahead of the lines that show them: while the reader reads
// a message, the picture files of the lines after it are read and decoded on
// the decoding threads, so that the answer to the reader's key need not wait
// for them. A picture decoded ahead is used only when its file still holds
// the bytes it was decoded from: its stamp unchanged since it had settled,
// or else no change reported since it was read, or else the same bytes
// read again. Anything else, a file that failed among it, is loaded when
// its line asks as it always is, so that what is shown and which fault is
// raised are those of loadPictureFile at that moment.
class PictureLookahead {
public:
    // The most pictures decoded ahead at a time.
    static constexpr int kMaxPictures = 32;

    PictureLookahead() = default;
    ~PictureLookahead();
    PictureLookahead(const PictureLookahead &) = delete;
    PictureLookahead &operator=(const PictureLookahead &) = delete;

    // Forgets what was decoded ahead and starts decoding these files; a path
    // given twice is decoded once.
    void prepare(const QStringList &paths);
    // Forgets what was decoded ahead.
    void clear();
    // Whether path was prepared and has not been loaded since.
    bool holds(const QString &path) const;

    // As loadPictureFile(path), from the picture decoded ahead where it
    // still holds. Safe on several threads at once.
    Picture load(const QString &path);

private:
    struct Ahead;
    static void decode(Ahead &ahead, FileChangeNotices &notices);
    static void settle(Ahead &ahead);

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<Ahead>> m_ahead;
    FileChangeNotices m_notices;
};
