#include "os/livechannel.h"

#include <QLocalSocket>

namespace livechannel {

namespace {

const QByteArray kWarp = "warp ";

} // namespace

QByteArray warpRequest(const QString &place)
{
    QString oneLine = place;
    oneLine.replace(u'\n', u' ');
    return kWarp + oneLine.toUtf8() + '\n';
}

std::optional<QString> warpPlaceOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith(kWarp))
        return std::nullopt;
    return QString::fromUtf8(trimmed.mid(kWarp.size()));
}

bool send(const QString &channelName, const QByteArray &request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(channelName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace livechannel
