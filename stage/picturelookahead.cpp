#include "stage/picturelookahead.h"

#include "os/filestamp.h"
#include "os/regularfile.h"
#include "stage/picturebatch.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <QSemaphore>
#include <QThreadPool>

namespace {

// The entry of path among the entries, or their end; with the mutex held.
template <typename Entries> auto entryOf(Entries &entries, const QString &path)
{
    return std::find_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry->path == path; });
}

} // namespace

struct PictureLookahead::Ahead {
    QString path;
    // Whoever sets it first decodes: the decoding thread, or a load that
    // comes before that thread got to it.
    std::atomic<bool> claimed { false };
    // Released once by the decoding thread when it is done.
    QSemaphore done;
    // Taken before the bytes were read, and whether the file had settled
    // then; for a file that had not, the mark from which its changes are
    // reported, or else the bytes themselves.
    std::optional<FileStamp> stamp;
    bool settled { false };
    std::optional<FileChangeNotices::Mark> mark;
    QByteArray bytes;
    Picture picture;
    bool decoded { false };
};

PictureLookahead::~PictureLookahead()
{
    // The decoding threads outlive the stage; none may still be at work
    // for it when it is gone.
    clear();
}

void PictureLookahead::decode(Ahead &ahead, FileChangeNotices &notices)
{
    ahead.stamp = FileStamp::of(ahead.path);
    ahead.settled = ahead.stamp && ahead.stamp->isSettled();
    if (ahead.stamp && !ahead.settled)
        ahead.mark = notices.markBefore(ahead.path, *ahead.stamp);
    try {
        ahead.bytes = readPictureFileBytes(ahead.path);
        ahead.picture = decodePictureFileBytes(ahead.bytes, ahead.path);
        ahead.decoded = true;
        if (ahead.settled || ahead.mark)
            ahead.bytes.clear();
    } catch (...) {
        // The line's own load raises it, if the file still fails then.
    }
}

void PictureLookahead::settle(Ahead &ahead)
{
    // Not started: it never will be.
    if (!ahead.claimed.exchange(true))
        return;
    ahead.done.acquire();
}

void PictureLookahead::prepare(const QStringList &paths)
{
    clear();
    QMutexLocker lock(&m_mutex);
    for (const QString &path : paths) {
        if (int(m_ahead.size()) >= kMaxPictures)
            break;
        if (entryOf(m_ahead, path) != m_ahead.end())
            continue;
        auto ahead = std::make_shared<Ahead>();
        ahead->path = path;
        m_ahead.push_back(ahead);
        // The lookahead outlives the task: it settles every one it started
        // before it goes.
        pictureDecoders().start([ahead, this] {
            if (ahead->claimed.exchange(true))
                return;
            decode(*ahead, m_notices);
            ahead->done.release();
        });
    }
}

void PictureLookahead::clear()
{
    std::vector<std::shared_ptr<Ahead>> dropped;
    {
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_ahead);
    }
    for (const std::shared_ptr<Ahead> &ahead : dropped)
        settle(*ahead);
}

bool PictureLookahead::holds(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return entryOf(m_ahead, path) != m_ahead.end();
}

Picture PictureLookahead::load(const QString &path)
{
    std::shared_ptr<Ahead> ahead;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = entryOf(m_ahead, path);
        if (found != m_ahead.end()) {
            ahead = *found;
            m_ahead.erase(found);
        }
    }
    if (!ahead)
        return loadPictureFile(path);
    if (!ahead->claimed.exchange(true)) {
        // Asked for before its turn came: decoded here, as any file is.
        return loadPictureFile(path);
    }
    ahead->done.acquire();
    if (ahead->decoded && ahead->settled && FileStamp::of(path) == ahead->stamp)
        return ahead->picture;
    // The file may have changed since it was read. Where its changes are
    // reported, none may have come since; otherwise it is read again, and
    // the picture decoded ahead serves only if the bytes are the same.
    // Anything else is loaded as any file is, fault and all.
    if (ahead->decoded && ahead->mark) {
        if (m_notices.unchangedSince(path, *ahead->mark))
            return ahead->picture;
    } else if (ahead->decoded && !ahead->settled && regularFileHolds(path, ahead->bytes)) {
        return ahead->picture;
    }
    return loadPictureFile(path);
}
