#include "media/picture.h"
#include "media/picturecache.h"
#include "story/runtimeerror.h"
#include "support/watchdog.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write the %s fixture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// A 3 x 2 picture whose six pixels all differ, so that a flipped, shifted
// or swapped decoding shows.
QImage sixColours()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 128), qRgb(10, 20, 30),
        qRgb(255, 255, 255) };
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

QImage solid(QSize size, QColor colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// A GIF of same-sized frames over a four-colour table, encoded by hand as
// Qt has no GIF writer. The LZW stream starts afresh after every two codes,
// so that its codes stay three bits wide. A transparent index of 0 to 3 sets
// each frame's transparency flag on that colour, as drawing programs do.
QByteArray gifOf(int width, int height, const QList<QList<int>> &frames, int transparentIndex = -1)
{
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    word(width);
    word(height);
    gif.append(char(0x81)); // a global table of 4 colours
    gif.append('\0');
    gif.append('\0');
    gif.append(QByteArray::fromHex("ff0000"
                                   "00ff00"
                                   "0000ff"
                                   "ff0080"));
    for (const QList<int> &frame : frames) {
        if (transparentIndex < 0) {
            gif.append(QByteArray::fromHex("21f9040000000000")); // no transparency
        } else {
            gif.append(QByteArray::fromHex("21f904010000"));
            gif.append(char(transparentIndex));
            gif.append('\0');
        }
        gif.append(',');
        word(0);
        word(0);
        word(width);
        word(height);
        gif.append('\0');
        gif.append(char(2)); // minimum code size

        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (qsizetype i = 0; i < frame.size(); ++i) {
            if (i % 2 == 0)
                put(4); // clear
            put(frame[i]);
        }
        put(5); // end of information
        if (count > 0)
            data.append(char(bits & 0xFF));
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append('\0');
    }
    gif.append(';');
    return gif;
}

// One icon file from the single-image icons Qt writes: the headers first,
// then the images, with their offsets moved to match.
QByteArray iconOf(const QList<QImage> &images)
{
    QList<QByteArray> singles;
    for (const QImage &image : images)
        singles << encode(image, "ico");
    const int count = int(singles.size());
    QByteArray header(6, '\0');
    header[2] = 1;
    header[4] = char(count);
    QByteArray entries;
    QByteArray data;
    int offset = 6 + 16 * count;
    for (const QByteArray &single : singles) {
        QByteArray entry = single.mid(6, 16);
        const QByteArray body = single.mid(22);
        qToLittleEndian<quint32>(quint32(offset + data.size()), entry.data() + 12);
        entries += entry;
        data += body;
    }
    Q_UNUSED(offset);
    return header + entries + data;
}

// A valid 1 x 1 grey TIFF, which is a picture, but not one the program reads.
// A 32-bit bitmap of one row, three pixels: the key colour with alpha 0, red
// with alpha 255 and a grey with alpha 128, as paint programs write a
// transparent picture. compression 0 is BI_RGB, 3 BI_BITFIELDS; the masks
// follow a 40-byte header or lie inside a larger one.
QByteArray bmp32(quint32 compression, quint32 headerSize)
{
    const auto le = [](quint32 value, int size) {
        QByteArray out(size, '\0');
        for (int i = 0; i < size; ++i)
            out[i] = char((value >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray masks = le(0x00FF0000, 4) + le(0x0000FF00, 4) + le(0x000000FF, 4) + le(0xFF000000, 4);
    QByteArray info = le(headerSize, 4) + le(3, 4) + le(1, 4) + le(1, 2) + le(32, 2) + le(compression, 4) + le(12, 4)
        + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
    if (headerSize > 40)
        info += masks + QByteArray(int(headerSize) - 56, '\0');
    else if (compression == 3)
        info += masks.left(12);
    const QByteArray pixels = QByteArray::fromHex("00ff0000"
                                                  "0000ffff"
                                                  "1e140a80");
    const quint32 offset = quint32(14 + info.size());
    return "BM" + le(offset + quint32(pixels.size()), 4) + le(0, 4) + le(offset, 4) + info + pixels;
}

QByteArray tiff()
{
    QByteArray t("II*\0\x08\0\0\0", 8);
    auto u16 = [&t](int v) {
        t.append(char(v & 0xFF));
        t.append(char(v >> 8));
    };
    auto u32 = [&](quint32 v) {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    };
    const int entries = 8;
    const quint32 pixelOffset = 8 + 2 + 12 * entries + 4;
    u16(entries);
    auto entry = [&](int tag, int type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    entry(256, 3, 1); // width
    entry(257, 3, 1); // height
    entry(258, 3, 8); // bits per sample
    entry(259, 3, 1); // no compression
    entry(262, 3, 1); // black is zero
    entry(273, 4, pixelOffset);
    entry(278, 3, 1); // rows per strip
    entry(279, 4, 1); // strip byte count
    u32(0);
    t.append(char(0x80));
    return t;
}

// A JPEG with an application segment right after its start marker that holds
// an end marker of its own, as a thumbnail in the metadata does.
QByteArray withEmbeddedEndMarker(const QByteArray &jpeg)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray("\xFF\xD8\xFF\xD9", 4);
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void loadsByContent_data();
    void loadsByContent();
    void bitmapKeepsPixelsExactly();
    void gifGivesItsFirstFrame();
    void gifKeepsItsColoursWhateverItsTransparencyFlag_data();
    void gifKeepsItsColoursWhateverItsTransparencyFlag();
    void pngTransparencyLaidOverBlack();
    void bitmapAlphaIsIgnored_data();
    void bitmapAlphaIsIgnored();
    void iconKeepsItsAlphaAndLargestImage();
    void invalidPictures_data();
    void invalidPictures();
    void missingFileOrFolder();
    void nonRegularFileIsNoPicture_data();
    void nonRegularFileIsNoPicture();
    void cacheFollowsTheFile();

private:
    QTemporaryDir m_dir;
};

void TestPicture::loadsByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");

    const int bitmap = int(PictureKind::Bitmap);
    QTest::newRow("bmp") << encode(sixColours(), "bmp") << bitmap << QSize(3, 2);
    QTest::newRow("jpeg") << encode(solid(QSize(17, 9), Qt::red, QImage::Format_RGB32), "jpeg") << bitmap
                          << QSize(17, 9);
    QTest::newRow("jpeg with bytes after its end") << encode(solid(QSize(17, 9), Qt::red, QImage::Format_RGB32), "jpeg")
            + QByteArray(300, '\x55') << bitmap << QSize(17, 9);
    QTest::newRow("jpeg with an end marker in its metadata")
        << withEmbeddedEndMarker(encode(solid(QSize(17, 9), Qt::red, QImage::Format_RGB32), "jpeg")) << bitmap
        << QSize(17, 9);
    QTest::newRow("png") << encode(solid(QSize(5, 7), Qt::blue), "png") << bitmap << QSize(5, 7);
    QTest::newRow("gif") << gifOf(2, 1, { { 0, 1 } }) << bitmap << QSize(2, 1);
    QTest::newRow("ico") << encode(solid(QSize(16, 16), Qt::green), "ico") << int(PictureKind::Icon) << QSize(16, 16);
}

// The story's files have no extension, and a misleading one must not matter:
// each fixture is written under a name that suggests another format.
void TestPicture::loadsByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QSize, size);

    const QString path = m_dir.filePath(QStringLiteral("picture.tif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    for (const Picture &picture : { loadPictureFile(path), loadPictureData(bytes) }) {
        QCOMPARE(int(picture.kind()), kind);
        QCOMPARE(picture.naturalSize(), size);
        const QImage::Format format
            = kind == int(PictureKind::Icon) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        QCOMPARE(picture.image().format(), format);
    }
}

void TestPicture::bitmapKeepsPixelsExactly()
{
    const QImage expected = sixColours();
    const Picture picture = loadPictureData(encode(expected, "bmp"));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            QCOMPARE(picture.image().pixel(x, y), expected.pixel(x, y));
    }
    // JPEG is lossy, but a solid colour survives closely.
    const Picture jpeg
        = loadPictureData(encode(solid(QSize(16, 16), QColor(200, 40, 90), QImage::Format_RGB32), "jpeg"));
    const QColor centre = jpeg.image().pixelColor(8, 8);
    QVERIFY2(qAbs(centre.red() - 200) < 6 && qAbs(centre.green() - 40) < 6 && qAbs(centre.blue() - 90) < 6,
        qPrintable(centre.name()));
}

void TestPicture::gifGivesItsFirstFrame()
{
    const Picture picture = loadPictureData(gifOf(3, 1, { { 3, 1, 2 }, { 0, 0, 0 } }));
    QCOMPARE(picture.kind(), PictureKind::Bitmap);
    QCOMPARE(picture.image().pixel(0, 0), qRgb(255, 0, 128));
    QCOMPARE(picture.image().pixel(1, 0), qRgb(0, 255, 0));
    QCOMPARE(picture.image().pixel(2, 0), qRgb(0, 0, 255));
}

void TestPicture::gifKeepsItsColoursWhateverItsTransparencyFlag_data()
{
    QTest::addColumn<int>("transparentIndex");
    QTest::newRow("no flag") << -1;
    QTest::newRow("flag on the key colour") << 3;
    QTest::newRow("flag on another colour") << 1;
}

// A drawing program saves a character's key-colour background as the
// GIF's transparent colour. The stage makes the key colour transparent, so
// the pixels must keep it; with the flag honoured they came back black.
void TestPicture::gifKeepsItsColoursWhateverItsTransparencyFlag()
{
    QFETCH(int, transparentIndex);
    const Picture picture = loadPictureData(gifOf(4, 1, { { 3, 1, 2, 0 } }, transparentIndex));
    QCOMPARE(picture.image().pixel(0, 0), qRgb(255, 0, 128));
    QCOMPARE(picture.image().pixel(1, 0), qRgb(0, 255, 0));
    QCOMPARE(picture.image().pixel(2, 0), qRgb(0, 0, 255));
    QCOMPARE(picture.image().pixel(3, 0), qRgb(255, 0, 0));
}

void TestPicture::pngTransparencyLaidOverBlack()
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 128, 0));
    image.setPixel(1, 0, qRgba(200, 100, 50, 255));
    image.setPixel(2, 0, qRgba(200, 100, 0, 128));
    const Picture picture = loadPictureData(encode(image, "png"));
    QCOMPARE(picture.kind(), PictureKind::Bitmap);
    QCOMPARE(picture.image().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(picture.image().pixel(1, 0), qRgb(200, 100, 50));
    const QColor half = picture.image().pixelColor(2, 0);
    QVERIFY2(qAbs(half.red() - 100) <= 1 && qAbs(half.green() - 50) <= 1 && half.blue() == 0, qPrintable(half.name()));
}

void TestPicture::bitmapAlphaIsIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bit fields, alpha mask in a V4 header") << bmp32(3, 108);
    QTest::newRow("bit fields, alpha mask in a V5 header") << bmp32(3, 124);
    QTest::newRow("bit fields, colour masks only") << bmp32(3, 40);
    QTest::newRow("plain 32 bits, V5 header") << bmp32(0, 124);
    QTest::newRow("plain 32 bits") << bmp32(0, 40);
}

// A bitmap is drawn from its colour values alone, so the key colour of a
// transparent 32-bit bitmap stays the key colour instead of turning black.
void TestPicture::bitmapAlphaIsIgnored()
{
    QFETCH(QByteArray, bytes);
    const Picture picture = loadPictureData(bytes);
    QCOMPARE(picture.kind(), PictureKind::Bitmap);
    QCOMPARE(picture.naturalSize(), QSize(3, 1));
    QCOMPARE(picture.image().format(), QImage::Format_RGB32);
    QCOMPARE(picture.image().pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(picture.image().pixel(1, 0), qRgb(255, 0, 0));
    QCOMPARE(picture.image().pixel(2, 0), qRgb(10, 20, 30));
}

void TestPicture::iconKeepsItsAlphaAndLargestImage()
{
    QImage small = solid(QSize(16, 16), Qt::red);
    QImage large = solid(QSize(32, 32), Qt::blue);
    large.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const Picture picture = loadPictureData(iconOf({ small, large }));
    QCOMPARE(picture.kind(), PictureKind::Icon);
    QCOMPARE(picture.naturalSize(), QSize(32, 32));
    QCOMPARE(qAlpha(picture.image().pixel(0, 0)), 0);
    QCOMPARE(picture.image().pixel(5, 5), qRgb(0, 0, 255));
}

void TestPicture::invalidPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray bmp = encode(sixColours(), "bmp");
    const QByteArray png = encode(solid(QSize(40, 40), Qt::blue), "png");
    const QByteArray jpeg = encode(solid(QSize(40, 40), Qt::red, QImage::Format_RGB32), "jpeg");
    const QByteArray gif = gifOf(2, 2, { { 0, 1, 2, 3 } });
    const QByteArray ico = encode(solid(QSize(16, 16), Qt::green), "ico");

    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("text") << QByteArray("this is a scenario line, not a picture\r\n");
    QTest::newRow("tiff") << tiff();
    QTest::newRow("bmp signature only") << QByteArray("BM");
    QTest::newRow("bmp header cut") << bmp.left(20);
    QTest::newRow("png header cut") << png.left(20);
    QTest::newRow("jpeg markers only") << jpeg.left(4);
    QTest::newRow("gif header cut") << gif.left(10);
    QTest::newRow("ico directory cut") << ico.left(10);
    QTest::newRow("png garbage after signature") << png.left(8) + QByteArray(200, 'x');
    QTest::newRow("jpeg garbage after signature") << jpeg.left(3) + QByteArray(200, '\x55');

    // Cut inside the pixel data: the decoders would fill the rest with a
    // made-up colour and call it a picture.
    const QImage gradient = [] {
        QImage image(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
        }
        return image;
    }();
    const QByteArray bigBmp = encode(gradient, "bmp");
    const QByteArray bigJpeg = encode(gradient, "jpeg");
    const QByteArray bigPng = encode(gradient, "png");
    QList<int> indices;
    for (int i = 0; i < 64 * 64; ++i)
        indices << (i * 7 / 3) % 4;
    const QByteArray bigGif = gifOf(64, 64, { indices });
    QTest::newRow("bmp pixels cut") << bigBmp.left(bigBmp.size() * 2 / 3);
    QTest::newRow("bmp last row cut") << bigBmp.left(bigBmp.size() - 1);
    QTest::newRow("jpeg scan cut") << bigJpeg.left(bigJpeg.size() * 2 / 3);
    QTest::newRow("jpeg scan cut, an end marker in its metadata")
        << withEmbeddedEndMarker(bigJpeg).left(bigJpeg.size() * 2 / 3);
    QTest::newRow("jpeg cut just before its end marker") << bigJpeg.left(bigJpeg.size() - 2);
    QTest::newRow("jpeg cut inside its end marker") << bigJpeg.left(bigJpeg.size() - 1);
    QTest::newRow("png data cut") << bigPng.left(bigPng.size() * 2 / 3);
    QTest::newRow("gif image data cut") << bigGif.left(bigGif.size() * 2 / 3);

    // Headers that announce a huge picture must be refused before anything
    // of that size is allocated.
    QByteArray hugeBmp = bmp;
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 18);
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 22);
    QTest::newRow("bmp of 100000 x 100000") << hugeBmp;
    QByteArray zeroBmp = bmp;
    qToLittleEndian<qint32>(0, zeroBmp.data() + 18);
    QTest::newRow("bmp of width 0") << zeroBmp;
    QByteArray hugeGif = gif;
    qToLittleEndian<quint16>(60000, hugeGif.data() + 6);
    qToLittleEndian<quint16>(60000, hugeGif.data() + 8);
    QTest::newRow("gif screen of 60000 x 60000") << hugeGif.left(30);
}

void TestPicture::invalidPictures()
{
    QFETCH(QByteArray, bytes);
    try {
        loadPictureData(bytes);
        QFAIL("the bytes were read as a picture");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::InvalidPicture);
    }
}

void TestPicture::missingFileOrFolder()
{
    for (const QString &path : { m_dir.filePath(QStringLiteral("back07")), m_dir.path() }) {
        try {
            loadPictureFile(path);
            QFAIL(qPrintable(path + QStringLiteral(" was read as a picture")));
        } catch (const RuntimeError &error) {
            QCOMPARE(error.kind(), ErrorKind::FileNotFound);
        }
    }
}

void TestPicture::nonRegularFileIsNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("link to /dev/urandom") << "/dev/urandom";
}

void TestPicture::nonRegularFileIsNoPicture()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(QStringLiteral("back01"));
    QFile::remove(path);
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(kind, path));
    try {
        // A pipe without a writer blocks an ordinary open for ever; the
        // devices would be read until the memory runs out.
        const Watchdog watchdog(std::chrono::seconds(10), "loading the picture");
        loadPictureFile(path);
        QFAIL("the file was read as a picture");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::InvalidPicture);
    }
    QFile::remove(path);
}

// The cache gives a file's picture again only while the file is the one
// that was decoded: rewritten, spoilt or removed, it is loaded anew and
// fails as loadPictureFile fails, every time.
void TestPicture::cacheFollowsTheFile()
{
    const QString path = m_dir.filePath(QStringLiteral("cached"));
    auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    auto kindOfFault = [](auto &&load) -> std::optional<ErrorKind> {
        try {
            load();
        } catch (const RuntimeError &error) {
            return error.kind();
        }
        return std::nullopt;
    };
    PictureCache cache;
    write(encode(solid(QSize(4, 4), Qt::red, QImage::Format_RGB32), "bmp"));
    QCOMPARE(cache.load(path).image().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(cache.load(path).image().pixel(3, 3), qRgb(255, 0, 0));

    // Another picture of the same size, written within the file system's
    // time resolution: a file changed that recently is never taken from
    // the cache.
    write(encode(solid(QSize(4, 4), Qt::blue, QImage::Format_RGB32), "bmp"));
    QCOMPARE(cache.load(path).image().pixel(0, 0), qRgb(0, 0, 255));

    write("not a picture");
    for (int i = 0; i < 2; ++i)
        QCOMPARE(kindOfFault([&] { cache.load(path); }), std::optional(ErrorKind::InvalidPicture));
    QVERIFY(QFile::remove(path));
    QCOMPARE(kindOfFault([&] { cache.load(path); }), std::optional(ErrorKind::FileNotFound));

    // A file left alone for a while is decoded once.
    write(encode(solid(QSize(4, 4), Qt::green, QImage::Format_RGB32), "bmp"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    const QImage first = cache.load(path).image();
    QCOMPARE(first.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(cache.load(path).image().constBits(), first.constBits());
}

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
