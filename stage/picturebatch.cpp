#include "stage/picturebatch.h"

#include <QSemaphore>
#include <QThreadPool>

namespace {

LoadedPicture loadOne(const QString &path, const std::function<Picture(const QString &)> &load)
{
    LoadedPicture outcome;
    try {
        outcome.picture = load(path);
    } catch (...) {
        outcome.fault = std::current_exception();
    }
    return outcome;
}

} // namespace

// Two threads of its own that never end: a decoded picture's memory is
// taken from the arena of the thread that decoded it, and a few long-lived
// threads keep the few arenas they use warm, where the application's pool
// would spread the pictures over an arena for every thread it ever started.
QThreadPool &pictureDecoders()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(2);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

std::vector<LoadedPicture> loadPicturesTogether(
    const QStringList &paths, const std::function<Picture(const QString &)> &load)
{
    std::vector<LoadedPicture> outcomes(size_t(paths.size()));
    if (paths.isEmpty())
        return outcomes;
    QSemaphore done;
    for (qsizetype i = 1; i < paths.size(); ++i) {
        pictureDecoders().start([&, i] {
            outcomes[size_t(i)] = loadOne(paths[i], load);
            done.release();
        });
    }
    outcomes[0] = loadOne(paths[0], load);
    done.acquire(int(paths.size() - 1));
    return outcomes;
}
