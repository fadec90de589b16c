/*
 * Takes a file's stamp through stat and compares its modification time with the wall clock.
 */
#include "os/filestamp.h"

#include <ctime>
#include <QFile>
#include <sys/stat.h>

namespace {

constexpr qint64 kSettledNs = 2'000'000'000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    struct stat info { };
    // A null character would cut the name short, and stat would look at another path.
    if (path.isEmpty() || path.contains(QChar(u'\0')) || ::stat(QFile::encodeName(path).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), quint64(info.st_dev),
        quint64(info.st_ino), quint64(info.st_nlink) };
}

bool FileStamp::isSettled() const
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // A modification time in the future gives a negative age, so the file counts as unsettled.
    return nanoseconds(now) - modifiedNs >= kSettledNs;
}
