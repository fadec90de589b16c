#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "forms/zoomhost.h"
#include "screens/picturebutton.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingdialogs.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "stage/transparentdrawing.h"
#include "story/scenariocommand.h"
#include "support/readerfixture.h"

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

// The reading window enlarged by a whole factor, in the window (--zoom) and
// full screen (F11, Alt+Enter): where the content goes on each screen, that
// pictures are enlarged pixel for pixel while text is drawn at the enlarged
// resolution, that clicks reach the controls under them, and that dialogs
// over the window take its factor. The program runs on two offscreen screens,
// 1920 x 1080 and 1280 x 1024 beside it.
class TestZoomHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fittedPlacement_data();
    void fittedPlacement();
    void fullScreenOnEachScreen_data();
    void fullScreenOnEachScreen();
    void enlargedPicturesAndFinerText();
    void factorOneLeavesEveryPixelAsItWas();
    void clicksReachTheControlUnderThem_data();
    void clicksReachTheControlUnderThem();
    void fullScreenKeys_data();
    void fullScreenKeys();
    void settingsDialogTakesTheFactor();

private:
    // A waiting message over a patterned background and a figure, with the
    // speaker, the chapter caption and the balloon.
    void showScene();
    // Clears the message area and types the scene's message again.
    void retypeMessage();
    // Shows the window and reads the chapter to its first message.
    void startReading();
    QImage grab() const { return m_form->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Presses and releases the left button at a point of the content, through
    // the window as the window system would.
    void clickContent(QPoint contentPoint);
    QString speaker() const { return m_form->messageWindow().speakerLabel().text(); }

    TestProgram *m_test { nullptr };
    ReadingWindow *m_form { nullptr };
};

namespace {

const QSize kContent(605, 521);
const QPoint kNextMark(588, 508); // the middle of "▼"
const QPoint kOnStage(300, 100);
const QString kMessage = QStringLiteral("8,1,名前です,漢字とかなの文ABC,二行目");

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

void TestZoomHost::initTestCase()
{
    // As the program does at its start, before any window exists.
    FormWindow::installKeyPreview();
}

void TestZoomHost::init()
{
    m_test = new TestProgram;
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_test->settings().currentChapter = 1;
    m_test->program.transparentDrawing.maskColor = kStageMaskColor;
    writeStripedBackground(*m_test, QStringLiteral("img/back07"));
    writePicture(*m_test, QStringLiteral("img/ed12"), QSize(200, 400), QColor(10, 20, 200));
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,first,一行目です。"), QStringLiteral("8,1,second,二行目です。"),
            QStringLiteral("8,1,third,三行目です。") });
    m_form = new ReadingWindow(m_test->program);
}

void TestZoomHost::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_test;
    m_test = nullptr;
}

void TestZoomHost::showScene()
{
    m_form->load();
    m_test->timers.timer(readingtimers::kOpening).setEnabled(false);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    for (const QString &line :
        { QStringLiteral("3 7"), QStringLiteral("B 12"), QStringLiteral("5 12"), QStringLiteral("D"), kMessage })
        m_form->engine().executeLine(ScenarioCommand::parse(line));
}

void TestZoomHost::retypeMessage()
{
    m_form->messageWindow().clearText();
    m_form->engine().executeLine(ScenarioCommand::parse(kMessage));
}

void TestZoomHost::startReading()
{
    m_form->load();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_test->timers.timer(readingtimers::kOpening).fire();
    QCOMPARE(speaker(), QStringLiteral("first"));
}

void TestZoomHost::clickContent(QPoint contentPoint)
{
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, m_form->zoomHost().toWindow(contentPoint));
}

void TestZoomHost::fittedPlacement_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 2 << QPoint(355, 19);
    QTest::newRow("1280 x 1024") << QSize(1280, 1024) << 1 << QPoint(337, 251);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440) << 2 << QPoint(675, 199);
    QTest::newRow("3840 x 2160, the height decides") << QSize(3840, 2160) << 4 << QPoint(710, 38);
    QTest::newRow("just twice the content") << QSize(1210, 1042) << 2 << QPoint(0, 0);
    QTest::newRow("a pixel short of twice") << QSize(1209, 1042) << 1 << QPoint(302, 260);
    QTest::newRow("an odd margin rounds down") << QSize(1366, 768) << 1 << QPoint(380, 123);
    QTest::newRow("smaller than the content") << QSize(600, 500) << 1 << QPoint(-2, -10);
}

void TestZoomHost::fittedPlacement()
{
    QFETCH(QSize, area);
    QFETCH(int, factor);
    QFETCH(QPoint, offset);
    QCOMPARE(::fittedPlacement(area, kContent), (ZoomPlacement { factor, offset }));
}

void TestZoomHost::fullScreenOnEachScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("1920 x 1080") << QStringLiteral("wide") << 2 << QPoint(355, 19);
    QTest::newRow("1280 x 1024") << QStringLiteral("square") << 1 << QPoint(337, 251);
}

void TestZoomHost::fullScreenOnEachScreen()
{
    QFETCH(QString, screen);
    QFETCH(int, factor);
    QFETCH(QPoint, offset);
    QScreen *target = screenNamed(screen);
    QVERIFY(target);
    m_form->move(target->geometry().topLeft() + QPoint(20, 20));
    m_form->setScreen(target);
    startReading();
    QCOMPARE(m_form->screen(), target);
    m_form->zoomHost().setMode(ZoomHost::Mode::FullScreen);
    QCOMPARE(m_form->geometry(), target->geometry());
    QCOMPARE(m_form->zoomHost().placement(), (ZoomPlacement { factor, offset }));
    // Black round the content, the content's own colour inside it.
    const QImage shown = grab();
    QCOMPARE(shown.size(), target->geometry().size());
    QCOMPARE(shown.pixel(offset.x() / 2, offset.y() / 2), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(m_form->zoomHost().toWindow(QPoint(300, 460))), qRgb(255, 255, 255));

    clickContent(kNextMark);
    QCOMPARE(speaker(), QStringLiteral("second"));
    clickContent(kOnStage);
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });

    // The hero name box lies over the same point of the content as in the
    // window, 106 x 433 from the corner, at the same factor.
    QRect nameBox;
    m_test->modal.handler = [&](FormWindow &window) { nameBox = window.geometry(); };
    m_form->dialogs().askHeroName();
    QCOMPARE(
        nameBox, QRect(target->geometry().topLeft() + offset + QPoint(106, 433) * factor, QSize(419, 49) * factor));

    // Back in the window: the design's size, the content at its corner.
    m_form->zoomHost().setMode(ZoomHost::Mode::Windowed);
    QCOMPARE(m_form->size(), kContent);
    QCOMPARE(m_form->zoomHost().placement(), (ZoomPlacement { 1, QPoint(0, 0) }));
}

void TestZoomHost::enlargedPicturesAndFinerText()
{
    showScene();
    const QImage single = grab();
    m_form->zoomHost().setWindowedZoom(2);
    // What is typed from now on is drawn at the new resolution; what was
    // typed before is only enlarged, so the message is typed again.
    const Surface &text = m_form->messageWindow().textSurface().surface();
    QCOMPARE(text.devicePixelRatio(), 2.0);
    QCOMPARE(m_form->stageView().surface().devicePixelRatio(), 1.0);
    retypeMessage();
    const QImage twice = grab();
    QCOMPARE(twice.size(), kContent * 2);
    // The view shows the text surface's pixels one to one; its top row lies
    // under the name label's bottom row.
    const QRect textArea(QPoint(0, 2), QSize(569 * 2, 80 * 2));
    QImage typed = text.image().convertToFormat(QImage::Format_RGB32).copy(textArea);
    typed.setDevicePixelRatio(1.0);
    QCOMPARE(twice.copy(textArea.translated(QPoint(8, 432) * 2)), typed);

    // Every pixel of the stage, the balloon and caption aside, is a 2 x 2
    // block of its colour at a factor of 1.
    const QRegion covered = QRegion(m_form->messageWindow().balloon().geometry())
                                .united(m_form->messageWindow().chapterCaption().geometry());
    for (int y = 0; y < 404; ++y)
        for (int x = 0; x < 604; ++x) {
            if (covered.contains(QPoint(x, y)))
                continue;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    if (twice.pixel(2 * x + i, 2 * y + j) != single.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("stage pixel %1,%2").arg(x).arg(y)));
        }

    // Text enlarged from the factor-1 drawing would be 2 x 2 blocks of one
    // colour too; drawn at the enlarged resolution it is not.
    for (const QRect &area : { QRect(8, 432, 16 * 6, 18), QRect(8, 408, 80, 25), QRect(194, 170, 209, 33) }) {
        int mixedBlocks = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb first = twice.pixel(2 * x, 2 * y);
                mixedBlocks += twice.pixel(2 * x + 1, 2 * y) != first || twice.pixel(2 * x, 2 * y + 1) != first
                    || twice.pixel(2 * x + 1, 2 * y + 1) != first;
            }
        QVERIFY2(mixedBlocks > 20,
            qPrintable(QStringLiteral("%1 mixed blocks at %2,%3").arg(mixedBlocks).arg(area.x()).arg(area.y())));
    }
}

void TestZoomHost::factorOneLeavesEveryPixelAsItWas()
{
    showScene();
    const QImage before = grab();
    QVERIFY(!m_form->zoomHost().view());
    m_form->zoomHost().setWindowedZoom(3);
    QVERIFY(m_form->zoomHost().view());
    // The message on screen is drawn again at the new resolution, as sharp
    // as one typed there, not enlarged from the old one.
    const Surface &text = m_form->messageWindow().textSurface().surface();
    QCOMPARE(text.devicePixelRatio(), 3.0);
    const QImage redrawnAtThree = text.image();
    retypeMessage();
    QCOMPARE(text.image(), redrawnAtThree);
    m_form->zoomHost().setWindowedZoom(1);
    QVERIFY(!m_form->zoomHost().view());
    QCOMPARE(m_form->size(), kContent);
    // Back at 1, every pixel is what it was, the message's text included.
    QCOMPARE(text.devicePixelRatio(), 1.0);
    QCOMPARE(grab(), before);
}

void TestZoomHost::clicksReachTheControlUnderThem_data()
{
    QTest::addColumn<int>("factor");
    QTest::newRow("in the window at 1") << 1;
    QTest::newRow("in the window at 2") << 2;
    QTest::newRow("in the window at 4") << 4;
}

void TestZoomHost::clicksReachTheControlUnderThem()
{
    QFETCH(int, factor);
    m_test->program.windowedZoom = factor;
    delete m_form;
    m_form = new ReadingWindow(m_test->program);
    startReading();
    QCOMPARE(m_form->size(), kContent * factor);

    // The balloon over the stage owns its clicks.
    m_form->messageWindow().balloon().setShown(true);
    clickContent(m_form->messageWindow().balloon().geometry().center());
    QVERIFY(m_test->modal.shown.isEmpty());
    QCOMPARE(speaker(), QStringLiteral("first"));
    // The enlarged "▼" advances; the place "▼" has at a factor of 1 lies on
    // the stage at any larger one.
    clickContent(kNextMark);
    QCOMPARE(speaker(), QStringLiteral("second"));
    if (factor > 1) {
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, kNextMark);
        QCOMPARE(speaker(), QStringLiteral("second"));
        QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
        m_test->modal.shown.clear();
    }
    clickContent(kOnStage);
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    QCOMPARE(speaker(), QStringLiteral("second"));
}

void TestZoomHost::fullScreenKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toggles");

    QTest::newRow("F11") << int(Qt::Key_F11) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << true;
    QTest::newRow("Alt+Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
}

void TestZoomHost::fullScreenKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toggles);
    startReading();

    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_form->zoomHost().mode(), toggles ? ZoomHost::Mode::FullScreen : ZoomHost::Mode::Windowed);
    // A key that toggles full screen does not also advance the reading.
    QCOMPARE(speaker(), toggles ? QStringLiteral("first") : QStringLiteral("second"));
    if (toggles) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_form->zoomHost().mode(), ZoomHost::Mode::Windowed);
        QCOMPARE(m_form->size(), kContent);
    }
}

void TestZoomHost::settingsDialogTakesTheFactor()
{
    m_test->program.windowedZoom = 2;
    delete m_form;
    m_form = new ReadingWindow(m_test->program);
    startReading();
    bool checked = false;
    m_test->modal.handler = [&](FormWindow &window) {
        auto &dialog = static_cast<ReaderSettingsDialog &>(window);
        QCOMPARE(dialog.size(), QSize(600, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The ground picture lies under the controls, enlarged: its first
        // pixel is a 2 x 2 block at the corner.
        const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(600, 600));
        const QImage ground
            = QImage(QStringLiteral(":/assets/settings_ground.gif")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.pixel(1, 1), ground.pixel(0, 0));
        QCOMPARE(shown.pixel(599, 599), ground.pixel(299, 299));
        // Clicks on the enlarged controls reach them. A control's place in
        // the content is its place in the dialog at a factor of 1.
        const auto enlarged
            = [](const QWidget &control) { return control.mapTo(control.window(), control.rect().center()) * 2; };
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, enlarged(dialog.speedOption(0)));
        QVERIFY(dialog.speedOption(0).isChecked());
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, enlarged(dialog.okButton()));
        QVERIFY(dialog.isUnloaded());
        checked = true;
    };
    m_form->stageClicked();
    QVERIFY(checked);
    QCOMPARE(m_test->settings().typingSpeed, 0);
}

int main(int argc, char **argv)
{
    // Two screens of the sizes that full screen is shown on, headless.
    qputenv("QT_QPA_PLATFORM",
        QByteArray("offscreen:configfile=") + VELDRANA_TEST_DATA + "/screens-1920x1080-1280x1024.json");
    QApplication app(argc, argv);
    TestZoomHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zoomhost.moc"
