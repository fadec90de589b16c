#pragma once

#include <QString>

class QFile;

// How opening a story file went.
enum class FileOpening {
    Opened,
    CannotOpen, // missing, unreadable, or a path that can name no file
    Folder,
    NotRegular, // a named pipe, a device, a socket
};

// Opens the file at path for reading, but only if it is a regular file. A
// named pipe would block the opener until some other program writes to it,
// and a device such as /dev/zero never ends, so neither is opened for
// reading at all; the check is made again on the opened file, so that a
// file swapped for a pipe in between cannot slip through. The path is a path
// on disk, never a Qt resource. On success the file is open and owns the
// handle; otherwise it is left closed.
FileOpening openRegularFile(const QString &path, QFile &file);
