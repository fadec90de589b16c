#include "media/picture.h"

#include "os/regularfile.h"
#include "story/runtimeerror.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

// No story picture comes near these bounds; they only keep a damaged or
// hostile header from making the decoder allocate gigabytes. 16384 pixels a
// side covers any real picture, and the allocation limit (in megabytes) stops
// a decoder before it builds an image of more than that.
constexpr int kMaxSide = 16384;
constexpr int kAllocationLimitMb = 256;

// The icon directory lists at most this many images that we look at; a
// damaged header can claim 65535 of them.
constexpr int kMaxIconImages = 256;

[[noreturn]] void invalidPicture(const QString &detail)
{
    throw RuntimeError(ErrorKind::InvalidPicture, detail);
}

// The format by the file's first bytes. The story's files have no
// extension, and Qt's own content sniffing would hand anything it does not
// know to every installed reader (TIFF, TGA, WebP ...), which the program
// does not read as pictures. An empty result means "not a picture".
QByteArray formatOf(const QByteArray &head)
{
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        return "ico";
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    return {};
}

// The decoders take a file cut short for a whole picture: the BMP and GIF
// readers stop at the end of the data and libjpeg makes up the missing end of
// the scan, each leaving the rest of the picture in an invented colour. The
// program would then show a picture that is not the story's, so a file whose
// data ends too early is refused here by its structure. PNG and ICO need no
// such check, as their readers fail on a cut file themselves.

quint32 littleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// An uncompressed bitmap must hold every row its header announces. The
// run-length encoded kinds have no size to check and are left to the reader.
bool bmpIsWhole(const QByteArray &bytes)
{
    if (bytes.size() < 26)
        return false;
    const qint64 dataOffset = littleEndian(bytes, 10, 4);
    const quint32 headerSize = littleEndian(bytes, 14, 4);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = littleEndian(bytes, 18, 2);
        height = littleEndian(bytes, 20, 2);
        bitsPerPixel = littleEndian(bytes, 24, 2);
    } else {
        if (bytes.size() < 34)
            return false;
        width = qint32(littleEndian(bytes, 18, 4));
        height = qint32(littleEndian(bytes, 22, 4));
        bitsPerPixel = littleEndian(bytes, 28, 2);
        compression = littleEndian(bytes, 30, 4);
    }
    constexpr quint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return true;
    // Absurd sizes are the size check's to refuse; here they only must not
    // overflow.
    if (width <= 0 || width > kMaxSide || bitsPerPixel > 64)
        return true;
    const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
    return bytes.size() >= dataOffset + stride * std::min<qint64>(std::abs(height), kMaxSide);
}

// The end-of-image marker must follow the last start of a scan. Inside the
// compressed scan data a 0xFF byte is always followed by 0x00 or a restart
// marker, so the pair FF D9 there can only be the real end.
//
// Whichever of the two markers comes last decides, so the file is searched
// from its end for the first of either. A whole file ends in its end marker
// and is settled at once; searching for the last start of a scan on its own
// would read back through all of the scan data, which in a baseline picture
// begins near the start of the file.
bool jpegIsWhole(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    for (qsizetype at = bytes.size() - 2; at >= 0; --at) {
        if (data[at] != 0xFF)
            continue;
        if (data[at + 1] == 0xD9)
            return true;
        if (data[at + 1] == 0xDA)
            return false;
    }
    return false;
}

// Walks a GIF's blocks up to the end of its first image, the only one the
// program shows, and hands each extension's offset to onExtension on the
// way. False when the data ends before that image does.
template <typename OnExtension> bool walkGifToFirstImage(const QByteArray &bytes, OnExtension &&onExtension)
{
    const qsizetype n = bytes.size();
    auto colourTable = [&bytes](qsizetype flagsAt) -> qsizetype {
        const quint8 flags = quint8(bytes.at(flagsAt));
        return (flags & 0x80) ? 3 * (qsizetype(2) << (flags & 0x07)) : 0;
    };
    // Steps over a chain of sub-blocks; -1 when the data ends inside it.
    auto skipSubBlocks = [&bytes, n](qsizetype at) -> qsizetype {
        while (at < n) {
            const quint8 length = quint8(bytes.at(at));
            if (length == 0)
                return at + 1;
            at += 1 + length;
        }
        return -1;
    };
    if (n < 13)
        return false;
    qsizetype at = 13 + colourTable(10);
    while (at >= 0 && at < n) {
        const quint8 introducer = quint8(bytes.at(at));
        if (introducer == 0x21) { // an extension: its label, then sub-blocks
            onExtension(at);
            at = skipSubBlocks(at + 2);
        } else if (introducer == 0x2C) { // the first image
            if (at + 11 > n)
                return false;
            at += 10 + colourTable(at + 9) + 1; // descriptor, table, code size
            return skipSubBlocks(at) >= 0;
        } else {
            return false; // the trailer or garbage before any image
        }
    }
    return false;
}

bool gifIsWhole(const QByteArray &bytes)
{
    return walkGifToFirstImage(bytes, [](qsizetype) {});
}

// The GIF with the transparency flag of its first image cleared. Drawing
// programs save a character's key-colour background as the GIF's
// transparent colour; the original platform's drawing never looks at that
// flag, and the key colour is what makes the background transparent. With
// the flag, the decoder would hand back those pixels without their colour.
QByteArray withoutGifTransparency(const QByteArray &bytes)
{
    QByteArray plain = bytes;
    walkGifToFirstImage(bytes, [&plain](qsizetype at) {
        // A graphic control extension: label 0xF9, a 4-byte block whose
        // first byte holds the transparency flag in its lowest bit.
        if (at + 3 < plain.size() && quint8(plain.at(at + 1)) == 0xF9 && quint8(plain.at(at + 2)) == 4)
            plain[at + 3] = char(quint8(plain.at(at + 3)) & ~0x01);
    });
    return plain;
}

bool isWhole(const QByteArray &format, const QByteArray &bytes)
{
    if (format == "bmp")
        return bmpIsWhole(bytes);
    if (format == "jpeg")
        return jpegIsWhole(bytes);
    if (format == "gif")
        return gifIsWhole(bytes);
    return true;
}

bool sizeIsAcceptable(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

// Of the images an icon file holds, the largest one (the first of equal
// size), as the largest is the one that scales down best when an icon is
// drawn at a requested size.
int largestIconImage(QImageReader &reader)
{
    const int count = std::min(reader.imageCount(), kMaxIconImages);
    int best = 0;
    qint64 bestArea = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        const qint64 area = qint64(size.width()) * size.height();
        if (sizeIsAcceptable(size) && area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

// The story's own bitmaps are nearly all of one kind: 24 bits a pixel, no
// compression, a plain BITMAPINFOHEADER. Those are unpacked here row by row,
// several times faster than Qt's reader, which goes through its device a
// row at a time and builds each pixel on its own; the reading window waits
// for a background and its characters at every step. The result is exactly
// what Qt's reader makes of the same file (the pixels, the format and the
// resolution taken from the header); anything else, or anything unusual
// about the header, is left to Qt's reader.
std::optional<QImage> readPlainBmp(const QByteArray &bytes)
{
    constexpr qsizetype kHeadersSize = 14 + 40;
    if (bytes.size() < kHeadersSize || littleEndian(bytes, 14, 4) != 40 || littleEndian(bytes, 26, 2) != 1
        || littleEndian(bytes, 28, 2) != 24 || littleEndian(bytes, 30, 4) != 0 || littleEndian(bytes, 46, 4) != 0)
        return std::nullopt;
    const qint64 dataOffset = littleEndian(bytes, 10, 4);
    const qint64 width = qint32(littleEndian(bytes, 18, 4));
    const qint64 signedHeight = qint32(littleEndian(bytes, 22, 4));
    const qint64 height = std::abs(signedHeight);
    if (dataOffset < kHeadersSize || width <= 0 || width > kMaxSide || height == 0 || height > kMaxSide
        || width * height * 4 > qint64(kAllocationLimitMb) * 1024 * 1024)
        return std::nullopt;
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    if (bytes.size() < dataOffset + stride * height)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // A positive height stores the rows bottom-up.
    const bool bottomUp = signedHeight > 0;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + dataOffset;
    for (qint64 y = 0; y < height; ++y) {
        const uchar *from = data + stride * (bottomUp ? height - 1 - y : y);
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x, from += 3)
            to[x] = 0xFF000000u | (QRgb(from[2]) << 16) | (QRgb(from[1]) << 8) | QRgb(from[0]);
    }
    image.setDotsPerMeterX(qint32(littleEndian(bytes, 38, 4)));
    image.setDotsPerMeterY(qint32(littleEndian(bytes, 42, 4)));
    return image;
}

Picture readPicture(const QByteArray &bytes, const QString &name)
{
    const QByteArray format = formatOf(bytes.left(8));
    if (format.isEmpty())
        invalidPicture(QStringLiteral("%1 is not a picture").arg(name));
    if (!isWhole(format, bytes))
        invalidPicture(QStringLiteral("%1 ends before its picture does").arg(name));

    if (format == "bmp") {
        if (std::optional<QImage> plain = readPlainBmp(bytes))
            return Picture(PictureKind::Bitmap, std::move(*plain));
    }

    QBuffer device;
    device.setData(format == "gif" ? withoutGifTransparency(bytes) : bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kAllocationLimitMb);

    const bool icon = format == "ico";
    if (icon) {
        const int index = largestIconImage(reader);
        // The icon reader reads whichever image it was last moved to.
        if (!reader.jumpToImage(index))
            invalidPicture(QStringLiteral("%1 is a damaged icon").arg(name));
    }
    // The header's size, where the reader knows it before decoding, keeps an
    // absurd picture from being decoded at all.
    const QSize announced = reader.size();
    if (announced.isValid() && !sizeIsAcceptable(announced))
        invalidPicture(QStringLiteral("%1 has an unreadable size").arg(name));

    // A GIF's first read is its first frame, which is all the program shows.
    QImage image = reader.read();
    if (image.isNull() || !sizeIsAcceptable(image.size()))
        invalidPicture(QStringLiteral("%1 cannot be read as a picture: %2").arg(name, reader.errorString()));

    if (icon)
        return Picture(PictureKind::Icon, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // The original platform's bitmap drawing never looks at a bitmap's
    // alpha, and paint programs write a transparent picture as a 32-bit
    // bitmap whose key-colour background has alpha 0. Its colour values are
    // taken as they are, so that the key colour stays transparent as usual.
    if (format == "bmp" && image.hasAlphaChannel()) {
        QImage colours = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < colours.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(colours.scanLine(y));
            for (int x = 0; x < colours.width(); ++x)
                row[x] |= 0xFF000000u;
        }
        return Picture(PictureKind::Bitmap, colours.convertToFormat(QImage::Format_RGB32));
    }
    // Other bitmaps have no transparency of their own. Pixels that the file makes
    // (partly) transparent are laid over black: a partly transparent pixel
    // is blended into black, and a fully transparent one becomes black
    // whatever colour the encoder left in it, so the result never depends on
    // invisible data.
    if (!image.hasAlphaChannel())
        return Picture(PictureKind::Bitmap, image.convertToFormat(QImage::Format_RGB32));
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return Picture(PictureKind::Bitmap, std::move(opaque));
}

} // namespace

Picture::Picture(PictureKind kind, QImage image)
    : m_kind(kind)
    , m_image(std::move(image))
{
}

QByteArray readPictureFileBytes(const QString &path)
{
    // A file larger than the largest picture the decoders may build cannot
    // be one of the story's pictures; it is not read into memory at all.
    // The file is read, not mapped: a mapped file that another program cuts
    // short while it is unpacked would end the reader with a bus error
    // instead of the invalid-picture report.
    constexpr qint64 maxBytes = qint64(kAllocationLimitMb) * 1024 * 1024;
    QByteArray bytes;
    switch (readRegularFile(path, maxBytes, bytes)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
        throw RuntimeError(ErrorKind::FileNotFound, unopenedFileDetail(path));
    case FileOpening::Folder:
        throw RuntimeError(ErrorKind::FileNotFound, path);
    case FileOpening::NotRegular:
        // A pipe or a device may hold bytes, but never a story's picture.
        invalidPicture(QStringLiteral("%1 is not a regular file").arg(path));
    case FileOpening::TooLarge:
        invalidPicture(QStringLiteral("%1 is too large for a picture").arg(path));
    }
    return bytes;
}

Picture decodePictureFileBytes(const QByteArray &bytes, const QString &path)
{
    return readPicture(bytes, path);
}

Picture loadPictureFile(const QString &path)
{
    return readPicture(readPictureFileBytes(path), path);
}

Picture loadPictureData(const QByteArray &bytes)
{
    return readPicture(bytes, QStringLiteral("the picture data"));
}
