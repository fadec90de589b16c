#include "tools/lsp/jsonrpcstream.h"

#include <QByteArray>
#include <QJsonDocument>

namespace {

// A header line longer than this is no header of ours.
constexpr int kHeaderLimit = 1024;
// A chapter of a few megabytes is already unusual; a frame that claims more
// than this is refused rather than allocated.
constexpr qint64 kBodyLimit = 256 * 1024 * 1024;

} // namespace

JsonRpcStream::JsonRpcStream(std::FILE *in, std::FILE *out)
    : m_in(in)
    , m_out(out)
{
}

std::optional<QJsonObject> JsonRpcStream::read()
{
    qint64 length = -1;
    char header[kHeaderLimit];
    for (;;) {
        if (!std::fgets(header, sizeof header, m_in))
            return std::nullopt;
        const QByteArray line = QByteArray(header).trimmed();
        if (line.isEmpty()) {
            if (length >= 0)
                break;
            continue; // blank lines between frames
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || length < 0 || length > kBodyLimit)
                return std::nullopt;
        }
    }
    QByteArray body(length, Qt::Uninitialized);
    if (length > 0 && std::fread(body.data(), 1, size_t(length), m_in) != size_t(length))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

void JsonRpcStream::write(const QJsonObject &message)
{
    QJsonObject framed = message;
    framed.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    const QByteArray body = QJsonDocument(framed).toJson(QJsonDocument::Compact);
    const QByteArray head = "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    std::fwrite(head.constData(), 1, size_t(head.size()), m_out);
    std::fwrite(body.constData(), 1, size_t(body.size()), m_out);
    std::fflush(m_out);
}
