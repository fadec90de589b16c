#pragma once

#include <optional>
#include <QString>

// What a regular file looks like from outside: its size, its modification
// and status-change times, its identity and how many names it has. A file
// whose stamp is unchanged holds the bytes it held, provided it had settled
// when the first stamp was taken: a file changed in the last two seconds
// may change again within the resolution of its time stamps and keep them.
struct FileStamp {
    qint64 size { 0 };
    qint64 modifiedNs { 0 };
    qint64 changedNs { 0 };
    quint64 device { 0 };
    quint64 inode { 0 };
    quint64 links { 0 };

    // The stamp of a regular file; nothing for anything else, or a file
    // that is not there.
    static std::optional<FileStamp> of(const QString &path);

    // Whether the file was last modified long enough ago that a change now
    // would show in its stamp.
    bool isSettled() const;

    bool operator==(const FileStamp &) const = default;
};
