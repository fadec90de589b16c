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

// Two threads of their own that never end, apart from the application's
// pool: two are enough for a character table beside the reader's thread, and
// threads that live on are ready at once. Nothing that runs on them may call
// loadPicturesTogether, which would wait for these same threads.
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
