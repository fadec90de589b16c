#include "os/filechangenotices.h"

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

// Every way an entry of a folder can come to hold other bytes: written,
// cut, its times or rights set, renamed away or over, made or removed; and
// the folder itself moved or gone, after which its path may name another.
constexpr uint32_t kFolderReports = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
    | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFolderItselfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr qsizetype kMostNamesKept = 4096;

// File systems on which every change is made by this kernel, and so
// reported. A network or user-space file system may be changed from
// elsewhere without a report here.
bool isLocalFileSystem(const QByteArray &folder)
{
    struct statfs info { };
    if (::statfs(folder.constData(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FileChangeNotices::FileChangeNotices() = default;

FileChangeNotices::~FileChangeNotices()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<FileChangeNotices::Mark> FileChangeNotices::markBefore(const QString &path, const FileStamp &stamp)
{
    if (stamp.links != 1)
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    // The name itself must be the file, not a link to one elsewhere, whose
    // changes would be reported in that other folder.
    struct stat info { };
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != stamp.device
        || quint64(info.st_ino) != stamp.inode)
        return std::nullopt;
    const QFileInfo where(path);
    const QByteArray folder = QFile::encodeName(where.path());
    if (!isLocalFileSystem(folder))
        return std::nullopt;

    QMutexLocker lock(&m_mutex);
    // Opened at the first file that needs it: a story whose files settled
    // long ago never does, and every user has only so many.
    if (!std::exchange(m_openingTried, true))
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return std::nullopt;
    // Watching a folder already watched gives its watch again.
    const int watch = ::inotify_add_watch(m_fd, folder.constData(), kFolderReports);
    if (watch < 0)
        return std::nullopt;
    if (!m_folders.contains(watch))
        m_folders.insert(watch, Folder {});
    readReports();
    return Mark { watch, QFile::encodeName(where.fileName()), m_serial, stamp };
}

bool FileChangeNotices::changeReportedSince(const Mark &mark)
{
    QMutexLocker lock(&m_mutex);
    readReports();
    if (m_lastOverflow > mark.serial)
        return true;
    const auto folder = m_folders.constFind(mark.folder);
    if (folder == m_folders.cend() || folder->lastSelfReport > mark.serial)
        return true;
    return folder->lastReportOf.value(mark.name, 0) > mark.serial;
}

bool FileChangeNotices::unchangedSince(const QString &path, const Mark &mark)
{
    return FileStamp::of(path) == mark.stamp && !changeReportedSince(mark);
}

void FileChangeNotices::readReports()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Anything but "nothing waiting" leaves the reports in doubt.
            if (got < 0 && errno != EAGAIN)
                m_lastOverflow = ++m_serial;
            return;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event report;
            std::memcpy(&report, buffer + at, sizeof report);
            const char *name = buffer + at + sizeof report;
            at += ssize_t(sizeof report + report.len);
            ++m_serial;
            if (report.mask & IN_Q_OVERFLOW) {
                m_lastOverflow = m_serial;
                continue;
            }
            const auto folder = m_folders.find(report.wd);
            if (folder == m_folders.end())
                continue;
            if (report.mask & kFolderItselfGone)
                folder->lastSelfReport = m_serial;
            if (report.len == 0)
                continue;
            // A folder where files come and go under new names (an editor's
            // temporary files) would grow the table without end: past a
            // bound it is forgotten, and every mark in the folder with it.
            if (folder->lastReportOf.size() >= kMostNamesKept) {
                folder->lastReportOf.clear();
                folder->lastSelfReport = m_serial;
            }
            folder->lastReportOf.insert(QByteArray(name, qsizetype(strnlen(name, report.len))), m_serial);
        }
    }
}
