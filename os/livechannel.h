#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// What the author's tools tell a live reading over its local socket: one
// line of UTF-8 text a request. "warp dat/r01:12" asks it to read on from
// that line, as --warp would start it there. The reading answers each
// request with a line of its own: "ok", or "refused" and why it did not.
namespace livechannel {

QByteArray warpRequest(const QString &place);
// The place of a warp request; nothing for any other line.
std::optional<QString> warpPlaceOf(const QByteArray &line);

// The reading's answer: done (or to be done at its next stop), or why not.
QByteArray answer(const QString &refusal);

struct Reply {
    bool reached { false }; // a reading listened and took the request
    QString refusal; // why it did not do it; empty when it did or said nothing
};

// Sends a request to the reading that listens on channelName and waits
// up to timeoutMs for its answer (a reading that gives none has taken it).
Reply send(const QString &channelName, const QByteArray &request, int timeoutMs = 2000);

} // namespace livechannel
