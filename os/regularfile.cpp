#include "os/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileOpening kindOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return FileOpening::Folder;
    if (!S_ISREG(info.st_mode))
        return FileOpening::NotRegular;
    return FileOpening::Opened;
}

} // namespace

QString unreadableReason(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (path.isEmpty() || path.contains(QChar(u'\0')) || ::stat(name.constData(), &info) != 0)
        return {};
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString unopenedFileDetail(const QString &path)
{
    const QString reason = unreadableReason(path);
    return reason.isEmpty() ? path : QStringLiteral("%1 cannot be read: %2").arg(path, reason);
}

FileOpening openRegularFile(const QString &path, QFile &file)
{
    // A NUL would cut the name short on its way to the system, which would
    // then open some other file; an empty name names none.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return FileOpening::CannotOpen;
    const QByteArray name = QFile::encodeName(path);

    // Looked at before opening, since opening some devices already does
    // something (a terminal, a tape).
    struct stat info { };
    if (::stat(name.constData(), &info) != 0)
        return FileOpening::CannotOpen;
    if (const FileOpening kind = kindOf(info); kind != FileOpening::Opened)
        return kind;

    // O_NONBLOCK keeps the open itself from waiting on a pipe that was put
    // in the file's place since; on a regular file it changes nothing.
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileOpening::CannotOpen;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return FileOpening::CannotOpen;
    }
    if (const FileOpening kind = kindOf(info); kind != FileOpening::Opened) {
        ::close(fd);
        return kind;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileOpening::CannotOpen;
    }
    return FileOpening::Opened;
}

FileOpening readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    QFile file;
    if (const FileOpening opening = openRegularFile(path, file); opening != FileOpening::Opened)
        return opening;
    if (file.size() > maxBytes)
        return FileOpening::TooLarge;
    // The buffer is sized for the file as it stands, plus a byte to see it
    // grow: asking for the bound itself would set up a buffer of the bound's
    // size for every small file, and returning those pages to the system
    // costs more than reading the file. Only a file that grew is read on,
    // up to the bound.
    const qint64 expected = file.size();
    QByteArray read;
    read.resize(expected + 1);
    const qint64 got = file.read(read.data(), expected + 1);
    read.resize(std::max<qint64>(got, 0));
    if (read.size() > expected)
        read += file.read(maxBytes + 1 - read.size());
    if (read.size() > maxBytes)
        return FileOpening::TooLarge;
    bytes = std::move(read);
    return FileOpening::Opened;
}

bool regularFileHolds(const QString &path, QByteArrayView bytes)
{
    QFile file;
    if (openRegularFile(path, file) != FileOpening::Opened || file.size() != bytes.size())
        return false;
    // Small enough to stay in the processor's cache while it is compared.
    constexpr qint64 kPieceBytes = 64 * 1024;
    char piece[kPieceBytes];
    qint64 compared = 0;
    for (;;) {
        const qint64 got = file.read(piece, kPieceBytes);
        if (got < 0)
            return false;
        if (got == 0)
            return compared == bytes.size();
        if (got > bytes.size() - compared || std::memcmp(piece, bytes.data() + compared, size_t(got)) != 0)
            return false;
        compared += got;
    }
}
