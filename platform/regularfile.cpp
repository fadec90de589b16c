#include "platform/regularfile.h"

#include <cerrno>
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
