#include "os/endsignals.h"

#include <csignal>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a pipe; the event loop reads it.
int g_signalWriteEnd = -1;

void onEndSignal(int signal)
{
    // The second request ends the program the ordinary way.
    std::signal(signal, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteEnd, &byte, 1);
}

} // namespace

void endOnSystemSignals(QCoreApplication &app, std::function<void()> endProgram)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    g_signalWriteEnd = ends[0];
    auto *notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, endProgram = std::move(endProgram)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(int(notifier->socket()), &byte, 1);
        endProgram();
    });
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        std::signal(signal, onEndSignal);
}
