#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;

// How opening a story file went.
enum class FileOpening {
    Opened,
    CannotOpen, // missing, unreadable, or a path that can name no file
    Folder,
    NotRegular, // a named pipe, a device, a socket
    TooLarge, // only from readRegularFile: more bytes than asked for at most
};

// The longest story chapters run to a few hundred kilobytes, and every other
// text file of a story (the profile, a storyboard's transcript) or of the
// program (the settings store) is smaller still. A file far beyond this is
// none of them, and reading it would hold all of it in memory.
constexpr qint64 kLargestTextFileBytes = 64 * 1024 * 1024;

// Opens the file at path for reading, but only if it is a regular file. A
// named pipe would block the opener until some other program writes to it,
// and a device such as /dev/zero never ends, so neither is opened for
// reading at all; the check is made again on the opened file, so that a
// file swapped for a pipe in between cannot slip through. The path is a path
// on disk, never a Qt resource. On success the file is open and owns the
// handle; otherwise it is left closed.
FileOpening openRegularFile(const QString &path, QFile &file);

// For a path that openRegularFile could not open: why the file there
// cannot be read ("Permission denied"), or nothing when the path names no
// file at all.
QString unreadableReason(const QString &path);
// The same as a fault's detail: the path itself when it names nothing,
// else "/story/img/back02 cannot be read: Permission denied", for the report
// of a file that is there but not for this user.
QString unopenedFileDetail(const QString &path);

// Reads the whole of the regular file at path, as openRegularFile opens it,
// when it holds at most maxBytes. A file that grows while it is read is cut
// off one byte past the bound and refused as TooLarge, so that neither a
// huge file nor one that never ends is held in memory. bytes is left empty
// unless the file was read.
FileOpening readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

// Whether the regular file at path, as openRegularFile opens it, holds
// exactly these bytes: compared as it is read, a piece at a time, so that a
// large file costs no second copy of itself. False for anything that cannot
// be opened so.
bool regularFileHolds(const QString &path, QByteArrayView bytes);
