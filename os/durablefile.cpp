#include "os/durablefile.h"

#include "os/filelock.h"
#include "os/regularfile.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A second copy of the program holds the lock only for the few milliseconds
// of one write, so a wait this long means that copy is stuck, not busy. A
// copy that has died holds no lock at all.
constexpr int kLockTimeoutMs = 10000;

// The name under which a new file, written in full, waits for the rename
// over the file. Only the holder of the lock uses it, so one name is enough.
QString unfinishedName(const QString &fileName)
{
    return fileName + QStringLiteral(".unfinished");
}

// The unfinished files that earlier versions of the program named after
// the store, six random letters after a dot. A name of letters all of one
// case is left alone, since a reader may well keep "mirvane.ini.backup";
// the writer's random names mix the cases but for a few in a hundred.
bool isEarlierUnfinishedName(const QString &name, const QString &fileName)
{
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName + u'.'))
        return false;
    bool upper = false;
    bool lower = false;
    for (QChar c : QStringView(name).mid(fileName.size() + 1)) {
        const char16_t u = c.unicode();
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        if (!(u >= u'A' && u <= u'Z') && !(u >= u'a' && u <= u'z'))
            return false;
    }
    return upper && lower;
}

// What a killed writer can leave beside the store: its unfinished file and,
// from earlier versions of the program, the removal lock with which they
// cleared a dead copy's lock. Only the lock's holder may write, so none of
// these can belong to a write still under way.
void removeLeftovers(const QString &folder, const QString &fileName)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(
        QStringList { fileName + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (name == unfinishedName(fileName) || name == fileName + QStringLiteral(".lock.rmlock")
            || isEarlierUnfinishedName(name, fileName))
            dir.remove(name);
    }
}

// The last system call's error; a full disk and a file size limit are the
// same thing to the reader, who can only free space.
DurableWriteError systemError()
{
    const int error = errno;
    const bool noSpace = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return { noSpace ? DurableWriteError::Kind::NoSpace : DurableWriteError::Kind::CannotWrite,
        QString::fromLocal8Bit(std::strerror(error)) };
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Replaces the file by one holding bytes, so that a reader, a crash or a
// power cut sees either the old file or the new one. The new file is written
// without a name where the system allows it and given one, unfinishedName,
// only once it is complete and on the disk, then renamed over the file;
// elsewhere it is written under unfinishedName from the start. A writer
// killed before the rename leaves that file behind (the system has no way to
// put an unnamed file in the place of another), and the next start of the
// program, or the next write, removes it. Returns why it failed, if it did.
std::optional<DurableWriteError> replaceFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return systemError();
    const QByteArray finalName = QFile::encodeName(fileName);
    const QByteArray tempName = QFile::encodeName(unfinishedName(fileName));
    bool named = false;
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EACCES && errno != ENOSPC && errno != EROFS && errno != EDQUOT) {
        // The file system has no unnamed files.
        fd = ::openat(dirFd, tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        named = true;
    }
    const auto fail = [&](DurableWriteError error) -> std::optional<DurableWriteError> {
        if (fd >= 0)
            ::close(fd);
        if (named)
            ::unlinkat(dirFd, tempName.constData(), 0);
        ::close(dirFd);
        return error;
    };
    if (fd < 0) {
        named = false;
        return fail(systemError());
    }
    // The file keeps the permissions it was given, as a reader may have
    // made it private.
    struct stat old { };
    if (::fstatat(dirFd, finalName.constData(), &old, 0) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    // Without fsync before the rename, a power cut could leave an empty
    // file under the final name.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(systemError());
    if (!named) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), dirFd, tempName.constData(), AT_SYMLINK_FOLLOW) != 0)
            return fail(systemError());
        named = true;
    }
    if (::renameat(dirFd, tempName.constData(), dirFd, finalName.constData()) != 0)
        return fail(systemError());
    named = false;
    ::close(fd);
    fd = -1;
    // The rename is only durable once the folder's entry has reached the
    // disk too; without this, a power cut right after a write could bring
    // back the previous value.
    if (::fsync(dirFd) != 0)
        return fail(
            { DurableWriteError::Kind::CannotWrite, QStringLiteral("could not sync the folder %1").arg(folder) });
    ::close(dirFd);
    return std::nullopt;
}

// A file that may not be written in place is not replaced either: the
// rename would only need the folder's leave. A file without any write
// permission is held read-only even for the superuser, whom the system
// would let write it.
bool isKeptReadOnly(const QString &filePath)
{
    struct stat status { };
    const QByteArray name = QFile::encodeName(filePath);
    if (::stat(name.constData(), &status) != 0)
        return false;
    return (status.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
}

} // namespace

std::optional<DurableWriteError> rewriteDurably(
    const QString &path, const QString &lockPath, const std::function<QByteArray(const QByteArray &)> &rewrite)
{
    using Kind = DurableWriteError::Kind;
    // A store kept elsewhere and linked here (as a dotfile manager does)
    // is rewritten where it lies; renaming over the link would replace it.
    const QFileInfo named(path);
    const QString filePath = named.isSymLink() ? named.symLinkTarget() : path;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QFileInfo blocking(folder);
        return DurableWriteError { Kind::NoFolder,
            blocking.exists() && !blocking.isDir()
                ? QStringLiteral("%1 is a file, where the folder should be").arg(folder)
                : QStringLiteral("could not create the folder %1").arg(folder) };
    }

    // The lock covers the whole read-modify-write, so that a second copy of
    // the program cannot write between our read and our rename and then see
    // its change vanish.
    FileLock lock(lockPath);
    switch (lock.lock(kLockTimeoutMs)) {
    case FileLock::Result::Locked:
        break;
    case FileLock::Result::Busy:
        return DurableWriteError { Kind::Locked, QStringLiteral("the store is locked by another copy of the program") };
    case FileLock::Result::CannotCreate:
        return DurableWriteError { Kind::CannotWrite,
            QStringLiteral("the lock file could not be created: %1").arg(lock.errorString()) };
    }
    const QString fileName = QFileInfo(filePath).fileName();
    removeLeftovers(folder, fileName);

    QByteArray oldBytes;
    switch (readRegularFile(filePath, kLargestTextFileBytes, oldBytes)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
        if (const int error = errno; QFileInfo::exists(filePath))
            return DurableWriteError { Kind::CannotWrite, QString::fromLocal8Bit(std::strerror(error)) };
        break;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
    case FileOpening::TooLarge:
        return DurableWriteError { Kind::NotAFile, QStringLiteral("%1 is no file of the program's").arg(filePath) };
    }
    if (isKeptReadOnly(filePath))
        return DurableWriteError { Kind::CannotWrite, QStringLiteral("the file is read-only") };
    return replaceFile(folder, fileName, rewrite(oldBytes));
}

void clearDurableLeftovers(const QString &filePath, const QString &lockPath)
{
    const QFileInfo file(filePath);
    const QString folder = file.absolutePath();
    if (!QFileInfo::exists(QDir(folder).filePath(unfinishedName(file.fileName()))))
        return;
    FileLock lock(lockPath);
    if (lock.lock(0) == FileLock::Result::Locked)
        removeLeftovers(folder, file.fileName());
}
