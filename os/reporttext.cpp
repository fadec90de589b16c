#include "os/reporttext.h"

namespace {

bool isControl(char32_t c)
{
    return (c < 0x20 && c != U'\n') || (c >= 0x7f && c <= 0x9f);
}

} // namespace

QByteArray reportBytes(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (!isControl(unit)) {
            shown.append(c);
            continue;
        }
        // A C1 character is written as the character it is, not as a byte,
        // which UTF-8 would make two of.
        if (unit >= 0x80)
            shown.append(QStringLiteral("\\u%1").arg(int(unit), 4, 16, QLatin1Char('0')));
        else
            shown.append(QStringLiteral("\\x%1").arg(int(unit), 2, 16, QLatin1Char('0')));
    }
    return shown.toUtf8();
}

void printReport(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = reportBytes(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString nameForReport(const QByteArray &bytes)
{
    QString shown;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
        if (length > 0 && i + length <= bytes.size()) {
            const QByteArray sequence = bytes.mid(i, length);
            const QString decoded = QString::fromUtf8(sequence);
            // A sequence that decodes to what encodes back to it is valid:
            // not overlong, no surrogate, no byte missing.
            if (decoded.toUtf8() == sequence) {
                shown += decoded;
                i += length;
                continue;
            }
        }
        shown += QStringLiteral("\\x%1").arg(int(lead), 2, 16, QLatin1Char('0'));
        ++i;
    }
    return shown;
}
