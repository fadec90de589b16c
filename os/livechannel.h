#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// What the author's tools tell a live reading over its local socket: one
// line of UTF-8 text a request. "warp dat/r01:12" asks it to read on from
// that line, as --warp would start it there.
namespace livechannel {

QByteArray warpRequest(const QString &place);
// The place of a warp request; nothing for any other line.
std::optional<QString> warpPlaceOf(const QByteArray &line);

// Sends a request to the reading that listens on channelName; false when
// none listens or it does not take the request within timeoutMs.
bool send(const QString &channelName, const QByteArray &request, int timeoutMs = 1000);

} // namespace livechannel
