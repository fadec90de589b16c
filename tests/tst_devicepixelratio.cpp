#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "stage/transparentdrawing.h"
#include "story/scenariocommand.h"
#include "support/readerfixture.h"

#include <cmath>
#include <QLabel>
#include <QtTest>

// The reading window on a screen of any device pixel ratio. ctest runs this
// program once at each of 1, 1.5, 2 and 3 (QT_SCALE_FACTOR): text is drawn at
// the screen's resolution on the design's logical layout, pictures are
// enlarged pixel for pixel. Setting VELDRANA_GRAB_DIR saves the window's grab
// there, to look at.
class TestDevicePixelRatio : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textSurfaceIsShownAtDeviceResolution();
    void glyphsAreFinerThanEnlargedPixels_data();
    void glyphsAreFinerThanEnlargedPixels();
    void cellsAndClippingStayOnTheLogicalGrid();
    void dashesJoinIntoOneLine();
    void picturesAreWholePixelEnlargements();

private:
    // The scene: a patterned background, a character with its key colour, a
    // named speaker, a line of text, a run of dashes, a line cut at the right
    // edge and the chapter caption.
    void showScene();
    qreal ratio() const { return qApp->devicePixelRatio(); }
    // A logical rectangle of the window in the grab's device pixels.
    QRect device(const QRect &logical) const;
    static bool isInk(QRgb pixel) { return qGray(pixel) < 200; }

    TestProgram *m_test { nullptr };
    ReadingWindow *m_form { nullptr };
    QImage m_grab;
};

namespace {

const QRgb kKey = qRgb(255, 0, 128);
const QString kTextLine = QStringLiteral("漢字とかなの文ABC");
const QString kDashes = QStringLiteral("――――");

} // namespace

void TestDevicePixelRatio::init()
{
    m_test = new TestProgram;
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_test->settings().currentChapter = 1;
    m_test->program.transparentDrawing.maskColor = kStageMaskColor;
    writeStripedBackground(*m_test, QStringLiteral("img/back07"));
    QImage figure(200, 400, QImage::Format_RGB32);
    figure.fill(kKey);
    for (int y = 100; y < 300; ++y)
        for (int x = 50; x < 150; ++x)
            figure.setPixel(x, y, (x ^ y) & 1 ? qRgb(10, 20, 200) : qRgb(200, 20, 10));
    m_test->writeStoryFile(QStringLiteral("img/ed12"), bmpBytes(figure));
    m_form = new ReadingWindow(m_test->program);
    m_form->load();
    m_test->timers.timer(readingtimers::kOpening).setEnabled(false);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    showScene();
}

void TestDevicePixelRatio::cleanup()
{
    delete m_form;
    delete m_test;
}

void TestDevicePixelRatio::showScene()
{
    const QStringList lines { QStringLiteral("3 7"), QStringLiteral("B 12"), QStringLiteral("5 12"),
        QStringLiteral("D"),
        QStringLiteral("9,1,名前です,") + kTextLine + QStringLiteral(",") + kDashes + QStringLiteral(",")
            + QString(40, QChar(0x25A0)) };
    for (const QString &line : lines)
        QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(line)), false);
    m_grab = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("VELDRANA_GRAB_DIR");
    if (!folder.isEmpty())
        m_grab.save(QStringLiteral("%1/reading-%2x.png").arg(folder).arg(ratio()));
}

QRect TestDevicePixelRatio::device(const QRect &logical) const
{
    // The device pixels whose centres lie inside the logical rectangle: those
    // that nearest-neighbour enlargement fills from it.
    const qreal r = ratio();
    auto first = [r](int logical) { return int(std::ceil(logical * r - 0.5)); };
    return QRect(QPoint(first(logical.left()), first(logical.top())),
        QPoint(first(logical.right() + 1) - 1, first(logical.bottom() + 1) - 1));
}

void TestDevicePixelRatio::textSurfaceIsShownAtDeviceResolution()
{
    QCOMPARE(m_grab.size(), QSize(605, 521) * ratio());
    const Surface &text = m_form->messageWindow().textSurface().surface();
    QCOMPARE(text.size(), QSize(569, 81));
    QCOMPARE(text.image().devicePixelRatio(), ratio());
    // The view copies the surface's pixels one to one to the screen, but for
    // a last column and row that only half lie inside it at 1.5, and for the
    // top row, which the name label's bottom row covers.
    const QRect whole(QPoint(0, int(std::ceil(ratio()))), QSize(int(569 * ratio()), int(80 * ratio())));
    const QImage shown = m_grab.copy(whole.translated(device(QRect(8, 432, 1, 1)).topLeft()));
    QCOMPARE(shown, text.image().convertToFormat(QImage::Format_RGB32).copy(whole));
}

void TestDevicePixelRatio::glyphsAreFinerThanEnlargedPixels_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("message text") << QRect(8, 432, 16 * 6, 18);
    QTest::newRow("speaker's name") << QRect(8, 408, 80, 25);
    QTest::newRow("chapter caption") << QRect(192 + 2, 168 + 2, 209, 33);
}

void TestDevicePixelRatio::glyphsAreFinerThanEnlargedPixels()
{
    QFETCH(QRect, area);
    const qreal r = ratio();
    if (r != std::floor(r) || r < 2)
        QSKIP("only a whole ratio of 2 or more enlarges a pixel into a block");
    const int n = int(r);
    // A glyph enlarged from one drawn at 1x is made of n x n blocks of one
    // colour each; one drawn at the device's resolution is not.
    int mixedBlocks = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb first = m_grab.pixel(x * n, y * n);
            bool mixed = false;
            for (int j = 0; j < n && !mixed; ++j)
                for (int i = 0; i < n && !mixed; ++i)
                    mixed = m_grab.pixel(x * n + i, y * n + j) != first;
            mixedBlocks += mixed;
        }
    }
    QVERIFY2(mixedBlocks > 20, qPrintable(QStringLiteral("%1 mixed blocks").arg(mixedBlocks)));
}

void TestDevicePixelRatio::cellsAndClippingStayOnTheLogicalGrid()
{
    // The third line holds 40 "■": 35 whole cells at their logical places and
    // nothing from x 561 on.
    const QRect line = device(QRect(8, 432 + 36, 569, 18));
    auto inkColumns = [&](int left, int right) {
        QList<int> columns;
        for (int x = left; x <= right; ++x)
            for (int y = line.top(); y <= line.bottom(); ++y)
                if (isInk(m_grab.pixel(x, y))) {
                    columns.append(x);
                    break;
                }
        return columns;
    };
    QList<int> first;
    for (int cell = 0; cell < 35; ++cell) {
        const QRect logical(8 + 16 * cell, 0, 16, 1);
        const QRect cellArea = device(logical);
        const QList<int> ink = inkColumns(cellArea.left(), cellArea.right());
        QVERIFY2(!ink.isEmpty(), qPrintable(QString::number(cell)));
        QList<int> relative;
        for (int x : ink)
            relative.append(x - cellArea.left());
        // A full-width glyph fills most of its cell, and every cell holds the
        // same pixels, 16 logical pixels further on.
        QVERIFY(relative.last() - relative.first() >= 10 * ratio());
        if (cell == 0)
            first = relative;
        else if (device(logical).width() == device(QRect(8, 0, 16, 1)).width())
            QCOMPARE(relative, first);
    }
    const QRect beyond = device(QRect(8 + 561, 0, 8, 1));
    QVERIFY(inkColumns(beyond.left(), beyond.right()).isEmpty());
}

void TestDevicePixelRatio::dashesJoinIntoOneLine()
{
    // Some row of the second line is inked without a break from the middle
    // of the first dash's cell to the middle of the last one's.
    const QRect line = device(QRect(8, 432 + 18, 16 * kDashes.size(), 18));
    const int from = device(QRect(8 + 8, 0, 1, 1)).left();
    const int to = device(QRect(8 + 16 * (kDashes.size() - 1) + 8, 0, 1, 1)).left();
    bool unbroken = false;
    for (int y = line.top(); y <= line.bottom() && !unbroken; ++y) {
        unbroken = true;
        for (int x = from; x <= to && unbroken; ++x)
            unbroken = isInk(m_grab.pixel(x, y));
    }
    QVERIFY(unbroken);
}

void TestDevicePixelRatio::picturesAreWholePixelEnlargements()
{
    const Surface &stage = m_form->stageView().surface();
    QCOMPARE(stage.image().devicePixelRatio(), 1.0);
    const QPoint origin = m_form->stageView().contentOffset();
    // The balloon and the caption lie over the stage; the rest shows the
    // stage's pixels, each enlarged to the pixels of the screen it covers.
    const QRegion covered = QRegion(m_form->messageWindow().balloon().geometry())
                                .united(m_form->messageWindow().chapterCaption().geometry());
    const qreal r = ratio();
    const bool whole = r == std::floor(r);
    int checked = 0;
    for (int y = 0; y < stage.size().height(); ++y) {
        for (int x = 0; x < stage.size().width(); ++x) {
            if (covered.contains(origin + QPoint(x, y)))
                continue;
            const QRect block = device(QRect(origin + QPoint(x, y), QSize(1, 1)));
            for (int j = block.top(); j <= block.bottom(); ++j) {
                for (int i = block.left(); i <= block.right(); ++i) {
                    // At a whole ratio each logical pixel becomes a block of
                    // its colour; at 1.5 a screen pixel takes the colour of
                    // the logical pixel under it or of a neighbour, never a
                    // blend of them.
                    bool found = m_grab.pixel(i, j) == stage.image().pixel(x, y);
                    for (int dy = -1; dy <= 1 && !found && !whole; ++dy)
                        for (int dx = -1; dx <= 1 && !found; ++dx)
                            found = stage.image().valid(x + dx, y + dy)
                                && m_grab.pixel(i, j) == stage.image().pixel(x + dx, y + dy);
                    if (!found)
                        QFAIL(qPrintable(QStringLiteral("stage pixel %1,%2 at %3x").arg(x).arg(y).arg(r)));
                }
            }
            ++checked;
        }
    }
    QVERIFY(checked > 200000);
    // The character stands in its column with its key colour left out.
    QCOMPARE(stage.image().pixel(11, 200), qRgb(11, 200, 90));
    QCOMPARE(stage.image().pixel(50, 100), qRgb(200, 20, 10));
}

QTEST_MAIN(TestDevicePixelRatio)
#include "tst_devicepixelratio.moc"
