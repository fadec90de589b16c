#pragma once

#include <cstdio>
#include <optional>
#include <QJsonObject>

// JSON-RPC 2.0 messages framed as the Language Server Protocol frames them:
// a "Content-Length: N" header, an empty line, then N bytes of UTF-8 JSON.
// Reads block: the server answers one message before it reads the next.
class JsonRpcStream {
public:
    JsonRpcStream(std::FILE *in, std::FILE *out);

    // The next message; nothing once the input has ended or a frame is
    // broken beyond repair. A body that is no JSON object comes back empty,
    // so that the caller can answer it with a parse error.
    std::optional<QJsonObject> read();
    void write(const QJsonObject &message);

private:
    std::FILE *m_in;
    std::FILE *m_out;
};
