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

std::vector<LoadedPicture> loadPicturesTogether(
    const QStringList &paths, const std::function<Picture(const QString &)> &load)
{
    std::vector<LoadedPicture> outcomes(size_t(paths.size()));
    if (paths.isEmpty())
        return outcomes;
    QSemaphore done;
    for (qsizetype i = 1; i < paths.size(); ++i) {
        QThreadPool::globalInstance()->start([&, i] {
            outcomes[size_t(i)] = loadOne(paths[i], load);
            done.release();
        });
    }
    outcomes[0] = loadOne(paths[0], load);
    done.acquire(int(paths.size() - 1));
    return outcomes;
}
