#pragma once

#include "os/filestamp.h"

#include <optional>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

// Tells whether a file was changed since a moment without reading it again:
// from that moment on, the kernel reports every change made to the entries
// of the file's folder (inotify), and the reports are kept. A file that was
// written a moment ago cannot be trusted by its stamp alone, since it may
// change again within the resolution of its time stamps; with the reports,
// no second read is needed to know that it did not.
//
// Only files that the reports can vouch for are marked: a regular file, not
// a symbolic link, with one name only (a change through another name in
// another folder is reported there), on a local file system whose every
// change goes through this kernel. Anything else gets no mark, and its
// reader must compare the bytes itself. One way of changing a file escapes
// the reports: stores through a shared memory map of it, which programs
// that save pictures do not use; its stamp still shows such a change
// once the clock has moved on. Safe on several threads at once.
class FileChangeNotices {
public:
    struct Mark {
        int folder { -1 }; // the folder's watch
        QByteArray name;
        quint64 serial { 0 }; // the last report seen when it was taken
        FileStamp stamp;
    };

    FileChangeNotices();
    ~FileChangeNotices();
    FileChangeNotices(const FileChangeNotices &) = delete;
    FileChangeNotices &operator=(const FileChangeNotices &) = delete;

    // Taken before the file is read, with its stamp taken just before: a
    // later unchangedSince holds only if nothing changed it after this.
    // Nothing when the file cannot be vouched for.
    std::optional<Mark> markBefore(const QString &path, const FileStamp &stamp);
    // Whether anything that may have changed the file was reported since
    // the mark: a change to its name or to its folder, or reports lost.
    bool changeReportedSince(const Mark &mark);
    // Whether the file at path is the one marked, its stamp as it was, and
    // no change reported since the mark.
    bool unchangedSince(const QString &path, const Mark &mark);

private:
    struct Folder {
        quint64 lastSelfReport { 0 }; // the folder itself moved or went away
        QHash<QByteArray, quint64> lastReportOf; // by entry name
    };

    // Takes in every report waiting; with the mutex held.
    void readReports();

    QMutex m_mutex;
    bool m_openingTried { false };
    int m_fd { -1 };
    quint64 m_serial { 0 };
    quint64 m_lastOverflow { 0 };
    QHash<int, Folder> m_folders; // by watch
};
