#include "forms/surface.h"
#include "media/picture.h"
#include "stage/transparentdrawing.h"

#include <climits>
#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

namespace {

const QRgb kKey = qRgb(255, 0, 128);
const QRgb kGround = qRgb(1, 2, 3); // the destination's colour before drawing

// A bitmap picture from rows of pixel values.
Picture bitmap(const QList<QList<QRgb>> &rows)
{
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    }
    return Picture(PictureKind::Bitmap, image);
}

// A picture that shows which source pixel an output pixel came from: every
// pixel differs, and none is near the key or the ground.
Picture numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 + x, 100 + y, 200));
    }
    return Picture(PictureKind::Bitmap, image);
}

Surface ground(QSize size = QSize(12, 10))
{
    Surface surface(size, QColor::fromRgb(kGround));
    surface.setTextColor(QColor(9, 8, 7));
    return surface;
}

TransparentDrawing stageEffect()
{
    TransparentDrawing effect;
    effect.maskColor = kStageMaskColor;
    return effect;
}

// Every pixel of the surface outside the rectangle still has the ground colour.
void verifyGroundOutside(const Surface &surface, const QRect &rect)
{
    for (int y = 0; y < surface.size().height(); ++y) {
        for (int x = 0; x < surface.size().width(); ++x) {
            if (!rect.contains(x, y) && surface.image().pixel(x, y) != kGround)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) outside the drawing changed").arg(x).arg(y)));
        }
    }
}

} // namespace

class TestTransparentDrawing : public QObject {
    Q_OBJECT

private slots:
    void keyColourExactlyIsTransparent();
    void mirroredAtNaturalSize();
    void naturalSizeRowsPixelByPixel_data();
    void naturalSizeRowsPixelByPixel();
    void stretchSamplesNearestPixels_data();
    void stretchSamplesNearestPixels();
    void drawsNothing_data();
    void drawsNothing();
    void clipsToTheDestination();
    void iconsKeepTheirOwnTransparency();
    void systemColourAsKey();
};

// Pixel for pixel at the picture's own size: the key colour is transparent
// wherever it lies, inside the figure too, and only the exact colour is.
void TestTransparentDrawing::keyColourExactlyIsTransparent()
{
    const QRgb figure = qRgb(30, 60, 90);
    const QRgb nearKeys[] = { qRgb(254, 0, 128), qRgb(255, 0, 127), qRgb(255, 1, 128) };
    const Picture picture = bitmap({
        { kKey, figure, figure, kKey },
        { figure, kKey, nearKeys[0], figure },
        { kKey, nearKeys[1], nearKeys[2], kKey },
    });
    Surface surface = ground();
    const QColor backBefore = surface.backColor();
    const QColor textBefore = surface.textColor();

    stageEffect().drawTransparent(surface, 2, 3, 4, 3, picture);

    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QRgb source = picture.image().pixel(x, y);
            const QRgb expected = source == kKey ? kGround : source;
            QCOMPARE(surface.image().pixel(2 + x, 3 + y), expected);
        }
    }
    verifyGroundOutside(surface, QRect(2, 3, 4, 3));
    QCOMPARE(surface.backColor(), backBefore);
    QCOMPARE(surface.textColor(), textBefore);
}

// A negative width draws the picture at its own size, mirrored left to
// right, whatever the magnitude of the width and whatever the height says.
void TestTransparentDrawing::mirroredAtNaturalSize()
{
    const Picture picture = bitmap({
        { qRgb(10, 0, 0), qRgb(20, 0, 0), kKey },
        { qRgb(40, 0, 0), qRgb(50, 0, 0), qRgb(60, 0, 0) },
    });
    for (const int width : { -3, -200 }) {
        Surface surface = ground();
        stageEffect().drawTransparent(surface, 4, 1, width, 400, picture);
        for (int y = 0; y < 2; ++y) {
            for (int c = 0; c < 3; ++c) {
                const QRgb source = picture.image().pixel(c, y);
                QCOMPARE(surface.image().pixel(4 + 2 - c, 1 + y), source == kKey ? kGround : source);
            }
        }
        verifyGroundOutside(surface, QRect(4, 1, 3, 2));
    }
}

// Rows as long as the stage's characters, with the key colour scattered
// through them in runs of every length, at every offset that the visible part
// can start from: each output pixel is checked against its source pixel, the
// left-most and right-most ones of a row included.
void TestTransparentDrawing::naturalSizeRowsPixelByPixel_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("mirrored");

    for (const bool mirrored : { false, true }) {
        for (const int x : { 0, 5, -1, -7, -30, 60, 83 }) {
            QTest::addRow("%s at x %d", mirrored ? "mirrored" : "unmirrored", x) << x << mirrored;
        }
    }
}

void TestTransparentDrawing::naturalSizeRowsPixelByPixel()
{
    QFETCH(int, x);
    QFETCH(bool, mirrored);
    constexpr int kWidth = 67;
    constexpr int kHeight = 3;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            // Runs of key pixels of lengths 1 to 3 between runs of picture,
            // and the key at the row's end.
            const bool key = (column * (row + 1)) % 7 < row + 1 || column == kWidth - 1;
            image.setPixel(column, row, key ? kKey : qRgb(column, 60 + row, 90));
        }
    }
    const Picture picture(PictureKind::Bitmap, image);
    Surface surface = ground(QSize(90, 5));

    stageEffect().drawTransparent(surface, x, 1, mirrored ? -kWidth : kWidth, kHeight, picture);

    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 90; ++column) {
            const int out = column - x;
            QRgb expected = kGround;
            if (row >= 1 && row < 1 + kHeight && out >= 0 && out < kWidth) {
                const QRgb source = image.pixel(mirrored ? kWidth - 1 - out : out, row - 1);
                expected = source == kKey ? kGround : source;
            }
            if (surface.image().pixel(column, row) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(column)
                                     .arg(row)
                                     .arg(surface.image().pixel(column, row), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    }
}

void TestTransparentDrawing::stretchSamplesNearestPixels_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("output");

    QTest::newRow("enlarged 3 times") << QSize(2, 2) << QSize(6, 6);
    QTest::newRow("enlarged unevenly") << QSize(3, 2) << QSize(7, 5);
    QTest::newRow("halved") << QSize(8, 6) << QSize(4, 3);
    QTest::newRow("wider, shorter") << QSize(3, 4) << QSize(10, 2);
    QTest::newRow("one pixel to many") << QSize(1, 1) << QSize(5, 4);
}

// Each output pixel is exactly one of the picture's pixels, never a blend,
// and one that lies under it: the source pixel's position is read back from
// its colour and must fall inside the output pixel's footprint on the
// picture. Output pixels whose source is the key stay transparent after the
// stretch, so that no outline of mixed colours appears around a figure.
void TestTransparentDrawing::stretchSamplesNearestPixels()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, output);

    QImage image = numbered(natural.width(), natural.height()).image();
    const QPoint keyAt(natural.width() - 1, 0);
    image.setPixel(keyAt, kKey);
    const Picture picture(PictureKind::Bitmap, image);

    Surface surface = ground();
    stageEffect().drawTransparent(surface, 1, 2, output.width(), output.height(), picture);

    const QRect drawn(QPoint(1, 2), output);
    verifyGroundOutside(surface, drawn);
    // The source indices that output index i of n covers on a source m long.
    auto footprint = [](int i, int n, int m) { return std::pair { i * m / n, ((i + 1) * m + n - 1) / n - 1 }; };
    for (int y = 0; y < output.height(); ++y) {
        for (int x = 0; x < output.width(); ++x) {
            const QRgb pixel = surface.image().pixel(drawn.left() + x, drawn.top() + y);
            const auto [left, right] = footprint(x, output.width(), natural.width());
            const auto [top, bottom] = footprint(y, output.height(), natural.height());
            const QString where = QStringLiteral("output pixel (%1, %2)").arg(x).arg(y);
            if (pixel == kGround) {
                QVERIFY2(keyAt.x() >= left && keyAt.x() <= right && keyAt.y() >= top && keyAt.y() <= bottom,
                    qPrintable(where + QStringLiteral(" is transparent far from the key")));
                continue;
            }
            const int sourceX = qRed(pixel) - 40;
            const int sourceY = qGreen(pixel) - 100;
            QVERIFY2(qBlue(pixel) == 200 && image.rect().contains(sourceX, sourceY)
                    && image.pixel(sourceX, sourceY) == pixel,
                qPrintable(where + QStringLiteral(" has a blended colour")));
            QVERIFY2(sourceX >= left && sourceX <= right && sourceY >= top && sourceY <= bottom,
                qPrintable(where + QStringLiteral(" comes from (%1, %2)").arg(sourceX).arg(sourceY)));
        }
    }
}

void TestTransparentDrawing::drawsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    const int bitmap = int(PictureKind::Bitmap);
    QTest::newRow("empty picture") << int(PictureKind::None) << 4 << 4;
    QTest::newRow("width 0") << bitmap << 0 << 4;
    QTest::newRow("height 0") << bitmap << 4 << 0;
    QTest::newRow("negative height") << bitmap << 4 << -4;
}

// The sizes that would leave the stretched copy undefined draw nothing.
void TestTransparentDrawing::drawsNothing()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);

    const Picture picture = kind == int(PictureKind::None) ? Picture() : numbered(3, 3);
    Surface surface = ground();
    stageEffect().drawTransparent(surface, 0, 0, width, height, picture);
    verifyGroundOutside(surface, QRect());
}

void TestTransparentDrawing::clipsToTheDestination()
{
    const Picture picture = numbered(3, 3);
    Surface surface = ground(QSize(4, 4));

    stageEffect().drawTransparent(surface, -1, -2, 3, 3, picture);
    QCOMPARE(surface.image().pixel(0, 0), picture.image().pixel(1, 2));
    QCOMPARE(surface.image().pixel(1, 0), picture.image().pixel(2, 2));
    verifyGroundOutside(surface, QRect(0, 0, 2, 1));

    // Mirrored over the right edge: the picture's first columns would lie
    // outside and its last ones land at the edge.
    surface.clear();
    stageEffect().drawTransparent(surface, 2, 1, -200, 0, picture);
    QCOMPARE(surface.image().pixel(2, 1), picture.image().pixel(2, 0));
    QCOMPARE(surface.image().pixel(3, 3), picture.image().pixel(1, 2));
    verifyGroundOutside(surface, QRect(2, 1, 2, 3));

    // Positions and sizes at the ends of the int range must neither wrap
    // round onto the surface nor allocate the requested size.
    surface.clear();
    stageEffect().drawTransparent(surface, INT_MAX - 1, 0, INT_MAX, INT_MAX, picture);
    stageEffect().drawTransparent(surface, INT_MIN + 1, INT_MIN + 1, 3, 3, picture);
    verifyGroundOutside(surface, QRect());
    stageEffect().drawTransparent(surface, -2, -2, INT_MAX, INT_MAX, picture);
    QCOMPARE(surface.image().pixel(3, 3), picture.image().pixel(0, 0));
}

// Icons bring their own transparency: the key colour plays no part, they
// are stretched only with two positive sizes and are never mirrored.
void TestTransparentDrawing::iconsKeepTheirOwnTransparency()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(kKey);
    image.setPixel(0, 0, 0); // transparent
    image.setPixel(3, 0, qRgb(0, 200, 0));
    const Picture icon(PictureKind::Icon, image);

    Surface natural = ground();
    stageEffect().drawTransparent(natural, 2, 1, -200, 400, icon);
    QCOMPARE(natural.image().pixel(2, 1), kGround);
    QCOMPARE(natural.image().pixel(5, 1), qRgb(0, 200, 0));
    QCOMPARE(natural.image().pixel(3, 2), kKey);
    verifyGroundOutside(natural, QRect(2, 1, 4, 4));

    QImage solid(4, 4, QImage::Format_ARGB32_Premultiplied);
    solid.fill(kKey);
    Surface stretched = ground();
    stageEffect().drawTransparent(stretched, 1, 1, 8, 6, Picture(PictureKind::Icon, solid));
    QCOMPARE(stretched.image().pixel(1, 1), kKey);
    QCOMPARE(stretched.image().pixel(8, 6), kKey);
    verifyGroundOutside(stretched, QRect(1, 1, 8, 6));
}

// A key given as a system colour reference means that colour of the desktop:
// 0x80000005 is the background of a window's content.
void TestTransparentDrawing::systemColourAsKey()
{
    const QRgb windowColour = QGuiApplication::palette().color(QPalette::Active, QPalette::Base).rgb();
    const QRgb other = windowColour == qRgb(12, 34, 56) ? qRgb(65, 43, 21) : qRgb(12, 34, 56);
    const Picture picture = bitmap({ { windowColour, other } });
    TransparentDrawing effect;
    effect.maskColor = 0x80000005;
    Surface surface = ground();
    effect.drawTransparent(surface, 0, 0, 2, 1, picture);
    QCOMPARE(surface.image().pixel(0, 0), kGround);
    QCOMPARE(surface.image().pixel(1, 0), other);

    // An index past the system colours fails to translate and leaves black
    // as the key.
    effect.maskColor = 0x800000FF;
    Surface second = ground();
    effect.drawTransparent(second, 0, 0, 2, 1, bitmap({ { qRgb(0, 0, 0), other } }));
    QCOMPARE(second.image().pixel(0, 0), kGround);
    QCOMPARE(second.image().pixel(1, 0), other);
}

QTEST_MAIN(TestTransparentDrawing)
#include "tst_transparentdrawing.moc"
