#include "story/textencoding.h"

#include <algorithm>
#include <QStringDecoder>

namespace textencoding {

bool startsWithUtf8Mark(const QByteArray &bytes)
{
    return bytes.startsWith(kUtf8Mark);
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless, so that a sequence cut off at the end is an error too and
    // not a state kept for more bytes. The decoder finds errors only as it
    // decodes, so the text is taken.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

Encoding chapterEncodingOf(const QByteArray &bytes)
{
    return startsWithUtf8Mark(bytes) ? Encoding::Utf8WithMark : Encoding::Cp932;
}

Encoding profileEncodingOf(const QByteArray &bytes)
{
    if (startsWithUtf8Mark(bytes))
        return Encoding::Utf8WithMark;
    return isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp932;
}

bool isUnmarkedUtf8(const QByteArray &bytes)
{
    if (startsWithUtf8Mark(bytes))
        return false;
    const bool beyondAscii
        = std::any_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    return beyondAscii && isValidUtf8(bytes);
}

} // namespace textencoding
