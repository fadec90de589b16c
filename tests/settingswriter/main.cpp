// A helper for the settings store tests: writes keys over and over, so that
// a test can run several copies at once or kill one in the middle of a write.
//
//   settingswriter FILE ROUNDS KEY VALUE0 VALUE1 [KEY VALUE0 VALUE1 ...]
//
// Round r writes every KEY in turn, with VALUE0 in even rounds and VALUE1 in
// odd ones. ROUNDS 0 means until standard input ends: the write in progress
// is finished, and the writer exits with status 0 if every write succeeded.
// After the first write it prints one line to standard output, so that a
// test knows when the writing has begun.
//
//   settingswriter --hold LOCKFILE
//
// Takes the store's lock as a writer does, prints one line and keeps it
// until it is killed, so that a test can kill a copy that holds the lock.
//
//   settingswriter --marks FILE LOCKFILE
//
// Loads the read marks in FILE and marks the odd keys that it does not
// hold read, from 1 up, one write each, forever; prints one line after the
// first write.

#include "os/filelock.h"
#include "settings/readmarks.h"
#include "settings/settingsstore.h"

#include <cstdio>
#include <poll.h>
#include <QCoreApplication>
#include <QStringList>
#include <unistd.h>

namespace {

// Whether standard input has ended (or holds a line), without waiting.
bool toldToStop()
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    return ::poll(&input, 1, 0) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--hold")) {
        FileLock lock(args[2]);
        if (lock.lock(0) != FileLock::Result::Locked)
            return 1;
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (args.size() == 4 && args[1] == QStringLiteral("--marks")) {
        ReadMarks marks(args[2], args[3]);
        marks.setFailureNotice([](const QString &) { ::_exit(1); });
        marks.load();
        bool announced = false;
        for (ReadMarks::Key key = 1;; key += 2) {
            if (marks.isRead(key))
                continue;
            marks.markRead(key);
            if (!announced) {
                std::fputs("writing\n", stdout);
                std::fflush(stdout);
                announced = true;
            }
        }
    }
    if (args.size() < 6 || (args.size() - 3) % 3 != 0) {
        std::fprintf(stderr, "usage: settingswriter FILE ROUNDS KEY VALUE0 VALUE1 ...\n");
        return 2;
    }
    SettingsStore store(args[1]);
    const long long rounds = args[2].toLongLong();
    bool announced = false;
    for (long long round = 0; rounds == 0 ? !toldToStop() : round < rounds; ++round) {
        for (qsizetype i = 3; i + 2 < args.size(); i += 3) {
            if (!store.write(args[i], args[i + 1 + round % 2]))
                return 1;
            if (!announced) {
                std::fputs("writing\n", stdout);
                std::fflush(stdout);
                announced = true;
            }
        }
    }
    return 0;
}
