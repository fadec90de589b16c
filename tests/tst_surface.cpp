// The persistent picture surface: loading a picture that covers it, and
// whole-frame copies, which share pixels instead of copying them. Sharing must
// never let a drawing into one surface show in another, nor in the picture.

#include "forms/surface.h"
#include "media/picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {

// A picture of the stage's size with a pattern that tells every row and
// column apart, which JPEG keeps closely enough for the sizes to matter.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, ((x + y) * 7) & 0xFF));
    }
    return image;
}

Picture decoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode %s", format);
    return loadPictureData(bytes);
}

// What the surface shows, as values that do not depend on any sharing.
QList<QRgb> pixelsOf(const QImage &image)
{
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels << image.pixel(x, y);
    }
    return pixels;
}

} // namespace

class TestSurface : public QObject {
    Q_OBJECT

private slots:
    void coveringPictureShowsItsPixels_data();
    void coveringPictureShowsItsPixels();
    void drawingIntoASharingSurfaceLeavesTheOthers();
    void sharedPixelsOutliveTheSurfaceThatLoadedThem();
    void smallerPictureLeavesTheBackgroundColour();
};

void TestSurface::coveringPictureShowsItsPixels_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << QByteArray("bmp");
    // A JPEG states its resolution in whole dots per inch, which comes back
    // as another number of dots per metre than a fresh surface has.
    QTest::newRow("jpeg") << QByteArray("jpeg");
    QTest::newRow("png") << QByteArray("png");
}

// A picture of the surface's own size replaces every pixel, exactly as
// drawing it over the cleared surface would, and the surface keeps its own
// resolution, so that it still stands in for other surfaces of its size.
void TestSurface::coveringPictureShowsItsPixels()
{
    QFETCH(QByteArray, format);
    const QSize size(60, 40);
    const Picture picture = decoded(pattern(size), format.constData());
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture.image());
    }
    Surface surface(size, Qt::white);
    const int dpmX = surface.image().dotsPerMeterX();
    const int dpmY = surface.image().dotsPerMeterY();

    surface.loadPicture(picture);

    QCOMPARE(pixelsOf(surface.image()), pixelsOf(expected));
    QCOMPARE(surface.image().format(), QImage::Format_RGB32);
    QCOMPARE(surface.image().dotsPerMeterX(), dpmX);
    QCOMPARE(surface.image().dotsPerMeterY(), dpmY);
    QCOMPARE(surface.picture().image(), picture.image());
}

void TestSurface::drawingIntoASharingSurfaceLeavesTheOthers()
{
    const QSize size(60, 40);
    for (const char *format : { "bmp", "jpeg" }) {
        const Picture picture = decoded(pattern(size), format);
        const QList<QRgb> original = pixelsOf(picture.image());
        Surface back(size, Qt::black);
        Surface stage(size, Qt::black);
        back.loadPicture(picture);
        copyRect(back, stage, QRect(QPoint(0, 0), size));

        // Drawn into the stage, as a character is.
        QPainter(&stage.image()).fillRect(QRect(10, 0, 20, 40), Qt::green);
        // Drawn into the loaded surface itself.
        back.image().setPixel(0, 0, qRgb(1, 2, 3));

        QCOMPARE(pixelsOf(picture.image()), original);
        QCOMPARE(pixelsOf(back.picture().image()), original);
        QCOMPARE(stage.image().pixel(15, 20), qRgb(0, 255, 0));
        QCOMPARE(stage.image().pixel(0, 0), original.at(0));
        QCOMPARE(back.image().pixel(15, 20), original.at(20 * size.width() + 15));
        QCOMPARE(back.image().pixel(0, 0), qRgb(1, 2, 3));
    }
}

// The stage keeps showing a background after the buffer that loaded it has
// moved on to another picture, and the picture object is long gone.
void TestSurface::sharedPixelsOutliveTheSurfaceThatLoadedThem()
{
    const QSize size(60, 40);
    for (const char *format : { "bmp", "jpeg" }) {
        Surface stage(size, Qt::black);
        QList<QRgb> shown;
        {
            Surface back(size, Qt::black);
            const Picture picture = decoded(pattern(size), format);
            back.loadPicture(picture);
            copyRect(back, stage, QRect(QPoint(0, 0), size));
            shown = pixelsOf(back.image());
            back.loadPicture(decoded(QImage(size, QImage::Format_RGB32), format));
        }
        QCOMPARE(pixelsOf(stage.image()), shown);
        // And it can still be drawn into.
        stage.image().setPixel(5, 5, qRgb(9, 9, 9));
        QCOMPARE(stage.image().pixel(5, 5), qRgb(9, 9, 9));
        QCOMPARE(stage.image().pixel(6, 5), shown.at(5 * size.width() + 6));
    }
}

void TestSurface::smallerPictureLeavesTheBackgroundColour()
{
    Surface surface(QSize(60, 40), Qt::white);
    surface.loadPicture(decoded(pattern(QSize(20, 40)), "jpeg"));
    QCOMPARE(surface.image().pixel(30, 10), qRgb(255, 255, 255));
    QCOMPARE(surface.image().pixel(59, 39), qRgb(255, 255, 255));
    QCOMPARE(surface.image().pixel(0, 0), surface.picture().image().pixel(0, 0));
}

QTEST_MAIN(TestSurface)
#include "tst_surface.moc"
