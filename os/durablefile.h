#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>

// Why a durable write did not reach the disk.
struct DurableWriteError {
    // NotAFile: the name holds a folder, a named pipe, a device or a file
    // far too large, which is neither read nor replaced.
    enum class Kind { NoFolder, Locked, NoSpace, CannotWrite, NotAFile };
    Kind kind { Kind::CannotWrite };
    QString reason;
};

// Rewrites a small file of the reader's own so that neither a crash, a power
// cut nor a second copy of the program writing at the same time can lose or
// damage it: under the kernel lock held on lockPath, rewrite gets the file's
// bytes (empty when there is none yet) and gives the new ones, which replace
// the file atomically and are on the disk, with the folder's entry, when
// this returns. Files that share a lock file take turns. A file that exists
// but cannot be read is not replaced, since writing on from nothing would
// throw away what it holds; nor is one made read-only. A symbolic link is followed: the file it names
// is rewritten, and the link stays.
std::optional<DurableWriteError> rewriteDurably(
    const QString &filePath, const QString &lockPath, const std::function<QByteArray(const QByteArray &)> &rewrite);

// Removes what a writer killed in the middle of a rewrite left beside the
// file, unless another writer holds the lock at this moment (its file in
// progress is no leftover, and it clears any older one itself). Creates
// nothing.
void clearDurableLeftovers(const QString &filePath, const QString &lockPath);
