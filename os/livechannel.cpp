/*
 * Builds and parses the one-line messages of a local socket, and sends a request over it, blocking
 * until a reply line, a timeout or a close.
 */
#include "os/livechannel.h"

#include <QLocalSocket>

namespace livechannel {

namespace {

const QByteArray kWarp = "warp ";
const QByteArray kDone = "ok";
const QByteArray kRefused = "refused ";

QString oneLine(QString text)
{
    // A line break inside the text would end the message early and leave the rest to be read as
    // another line.
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

} // namespace

QByteArray warpRequest(const QString &place)
{
    return kWarp + oneLine(place).toUtf8() + '\n';
}

std::optional<QString> warpPlaceOf(const QByteArray &line)
{
    // Trimming also takes the prefix's own space when no place follows, so a bare "warp " is no
    // request.
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith(kWarp))
        return std::nullopt;
    return QString::fromUtf8(trimmed.mid(kWarp.size()));
}

QByteArray answer(const QString &refusal)
{
    if (refusal.isEmpty())
        return kDone + '\n';
    return kRefused + oneLine(refusal).toUtf8() + '\n';
}

Reply send(const QString &channelName, const QByteArray &request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(channelName);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    Reply reply { true, {} };
    // The reading answers once it has done what was asked; one that keeps
    // silent (or closes) has taken the request all the same.
    while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) { }
    if (socket.canReadLine()) {
        const QByteArray line = socket.readLine().trimmed();
        // "refused busy" gives the refusal "busy"; "ok", any other line and silence leave it
        // empty.
        if (line.startsWith(kRefused))
            reply.refusal = QString::fromUtf8(line.mid(kRefused.size()));
    }
    socket.disconnectFromServer();
    return reply;
}

} // namespace livechannel
