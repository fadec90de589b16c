#include "forms/enlargedmessagebox.h"
#include "forms/zoomhost.h"
#include "screens/chapterselect.h"
#include "screens/profilewindow.h"
#include "screens/readingwindow.h"
#include "screens/titlemenu.h"
#include "settings/settingsstore.h"
#include "support/readerfixture.h"

#include <functional>
#include <memory>
#include <QAccessible>
#include <QDirIterator>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

// The zoom on the desktop (--zoom N) for every window of the program, not
// the reading window alone: each is N times as large, shows its pictures
// enlarged pixel for pixel and takes clicks at the enlarged places; and a
// factor at which the reading window would not fit the screen is lowered
// for the start, with a line on standard error, the factor asked for kept.
class TestZoomedWindows : public QObject {
    Q_OBJECT

private slots:
    void fittingZoom_data();
    void fittingZoom();
    void everyWindowTakesTheFactor_data();
    void everyWindowTakesTheFactor();
    void keysAtTheZoom_data();
    void keysAtTheZoom();
    void screenReaderSeesTheWindowAsAtOne_data();
    void screenReaderSeesTheWindowAsAtOne();
    void messageBoxTakesTheFactor();
    void readerFitsTheZoomToTheScreen_data();
    void readerFitsTheZoomToTheScreen();
};

namespace {

// A window of the program made for the test, and what a click on one of
// its controls does.
struct WindowCase {
    std::function<std::unique_ptr<FormWindow>(Program &)> make;
    QString control; // the object name of the control clicked
    // Whether the click did what the control does.
    std::function<bool(TestProgram &, FormWindow &)> clicked;
};

} // namespace

Q_DECLARE_METATYPE(WindowCase)

namespace {

// A control of the window: at a factor above 1 it lies on the content that
// the zoom host shows, a window of its own.
QWidget *controlOf(const QWidget &window, const QString &name)
{
    if (auto *control = window.findChild<QWidget *>(name))
        return control;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == window.objectName() + QStringLiteral("Content"))
            return top->findChild<QWidget *>(name);
    }
    return nullptr;
}

// An offscreen screen of the size, for the reader started by the test.
QString screenFile(const QTemporaryDir &folder, QSize size)
{
    const QString path = folder.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("{ \"synchronousWindowSystemEvents\": true, \"windowFrameMargins\": false, "
                              "\"screens\": [ { \"name\": \"only\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    return path;
}

} // namespace

void TestZoomedWindows::fittingZoom_data()
{
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("shown");
    QTest::newRow("2 on 1280 x 1024: 1042 rows are too many") << 2 << QSize(1280, 1024) << 1;
    QTest::newRow("2 on 1920 x 1080") << 2 << QSize(1920, 1080) << 2;
    QTest::newRow("4 on 2560 x 1440") << 4 << QSize(2560, 1440) << 2;
    QTest::newRow("3 on 3840 x 2160") << 3 << QSize(3840, 2160) << 3;
    QTest::newRow("1 on a screen smaller than the window") << 1 << QSize(800, 600) << 1;
}

void TestZoomedWindows::fittingZoom()
{
    QFETCH(int, wanted);
    QFETCH(QSize, screen);
    QFETCH(int, shown);
    QCOMPARE(::fittingZoom(wanted, screen, ReadingWindow::kClientSize), shown);
}

void TestZoomedWindows::everyWindowTakesTheFactor_data()
{
    QTest::addColumn<WindowCase>("window");
    QTest::addColumn<QSize>("plainSize");
    QTest::addColumn<int>("factor");

    const WindowCase title { [](Program &p) { return std::make_unique<TitleMenu>(p); }, "versionButtonNormal",
        [](TestProgram &test, FormWindow &) { return test.messageBoxes.size() == 1; } };
    const WindowCase chapters { [](Program &p) { return std::make_unique<ChapterSelect>(p); }, "backButton",
        [](TestProgram &, FormWindow &window) { return window.isUnloaded(); } };
    const WindowCase profile { [](Program &p) { return std::make_unique<ProfileWindow>(p); }, "closeButton",
        [](TestProgram &, FormWindow &window) { return window.isUnloaded(); } };
    for (const int factor : { 2, 3 }) {
        QTest::addRow("title menu at %d", factor) << title << QSize(300, 300) << factor;
        QTest::addRow("chapter select at %d", factor) << chapters << QSize(300, 300) << factor;
        QTest::addRow("profile at %d", factor) << profile << QSize(400, 500) << factor;
    }
}

void TestZoomedWindows::everyWindowTakesTheFactor()
{
    QFETCH(WindowCase, window);
    QFETCH(QSize, plainSize);
    QFETCH(int, factor);

    const auto shown = [&window](TestProgram &test) {
        std::unique_ptr<FormWindow> form = window.make(test.program);
        form->load();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the window was never exposed");
        return form;
    };
    TestProgram plainTest;
    const std::unique_ptr<FormWindow> plain = shown(plainTest);
    QCOMPARE(plain->size(), plainSize);
    const QImage plainPicture = grabOf(*plain);

    TestProgram test;
    test.program.windowedZoom = factor;
    const std::unique_ptr<FormWindow> zoomed = shown(test);
    QCOMPARE(zoomed->size(), plainSize * factor);
    QCOMPARE(ZoomHost::factorOf(*zoomed), factor);
    // The background picture enlarged pixel for pixel: each pixel of the
    // plain window is a block of the enlarged one, here at its corners.
    const QImage picture = grabOf(*zoomed);
    for (const QPoint at : { QPoint(3, 3), QPoint(plainSize.width() - 4, 3), QPoint(3, plainSize.height() - 4) }) {
        QCOMPARE(picture.pixel(at * factor), plainPicture.pixel(at));
        QCOMPARE(picture.pixel(at * factor + QPoint(factor - 1, factor - 1)), plainPicture.pixel(at));
    }

    // A click on where the control is drawn, enlarged, reaches it.
    const QWidget *control = controlOf(*zoomed, window.control);
    QVERIFY(control);
    const QPoint centre = control->mapTo(control->window(), control->rect().center());
    QTest::mouseClick(zoomed->windowHandle(), Qt::LeftButton, {}, centre * factor);
    QVERIFY(window.clicked(test, *zoomed));
}

void TestZoomedWindows::screenReaderSeesTheWindowAsAtOne_data()
{
    QTest::addColumn<int>("factor");
    QTest::addRow("plain") << 1;
    QTest::addRow("at 2") << 2;
    QTest::addRow("at 3") << 3;
}

// A screen reader finds a control's window by going up from it, and takes
// its place from the control: at every factor the control lies in the
// window that is shown, where it is drawn, and the content that a zoom
// embeds is no window of the program.
void TestZoomedWindows::screenReaderSeesTheWindowAsAtOne()
{
    QFETCH(int, factor);
    TestProgram test;
    test.program.windowedZoom = factor;
    TitleMenu menu(test.program);
    menu.load();
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    QWidget *control = controlOf(menu, QStringLiteral("versionButtonNormal"));
    QVERIFY(control);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    const QPoint inContent = control->mapTo(control->window(), QPoint(0, 0));
    QCOMPARE(iface->rect(), QRect(menu.mapToGlobal(inContent * factor), control->size() * factor));

    QAccessibleInterface *program = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *window = nullptr;
    for (QAccessibleInterface *at = iface; at != program; at = at->parent()) {
        QVERIFY2(at, "the chain of parents ends before the program");
        QAccessibleInterface *parent = at->parent();
        QVERIFY(parent);
        QCOMPARE(parent->child(parent->indexOfChild(at)), at);
        window = at;
    }
    QCOMPARE(window->object(), &menu);
    QCOMPARE(window->text(QAccessible::Name), menu.windowTitle());
    for (int i = 0; i < program->childCount(); ++i) {
        const QObject *shown = program->child(i)->object();
        QVERIFY(shown == &menu || shown != control->window());
    }
}

void TestZoomedWindows::keysAtTheZoom_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("keys");
    // "opens WINDOW", "box", "ends" or "closes".
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("factor");
    for (const int factor : { 1, 2 }) {
        QTest::addRow("title menu at %d: Enter presses the focused New", factor) << "title"
                                                                                 << "0"
                                                                                 << "Return"
                                                                                 << "opens ReadingWindow" << factor;
        QTest::addRow("title menu at %d: Up, Enter on the version box", factor) << "title"
                                                                                << "0"
                                                                                << "Up Return"
                                                                                << "box" << factor;
        QTest::addRow("title menu at %d: Tab, Enter on End", factor) << "title"
                                                                     << "0"
                                                                     << "Tab Return"
                                                                     << "ends" << factor;
        QTest::addRow("chapter select at %d: Enter on chapter 1", factor) << "chapters"
                                                                          << "2"
                                                                          << "Return"
                                                                          << "opens ReadingWindow" << factor;
        QTest::addRow("chapter select at %d: Tab to BACK", factor) << "chapters"
                                                                   << "1"
                                                                   << "Tab Return"
                                                                   << "closes" << factor;
        QTest::addRow("profile at %d: Enter on CLOSE", factor) << "profile"
                                                               << "5"
                                                               << "Return"
                                                               << "closes" << factor;
        // Full screen is the reading window's alone.
        QTest::addRow("profile at %d: F11 does nothing", factor) << "profile"
                                                                 << "5"
                                                                 << "F11"
                                                                 << "nothing" << factor;
    }
}

// Keys as the window system delivers them, to the window's focus: at the
// zoom they press the same buttons as at the plain size.
void TestZoomedWindows::keysAtTheZoom()
{
    QFETCH(QString, window);
    QFETCH(QString, progress);
    QFETCH(QString, keys);
    QFETCH(QString, outcome);
    QFETCH(int, factor);

    TestProgram test;
    test.program.windowedZoom = factor;
    test.store->write(QStringLiteral("Chapter_no"), progress);
    test.modal.handler = [](FormWindow &opened) { opened.unload(); };
    std::unique_ptr<FormWindow> form;
    if (window == QLatin1String("title"))
        form = std::make_unique<TitleMenu>(test.program);
    else if (window == QLatin1String("chapters"))
        form = std::make_unique<ChapterSelect>(test.program);
    else
        form = std::make_unique<ProfileWindow>(test.program);
    form->load();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (const QString &token : keys.split(u' ')) {
        const QKeyCombination combination = QKeySequence(token)[0];
        QTest::keyClick(form->windowHandle(), combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(
        test.modal.shown, outcome.startsWith(QLatin1String("opens ")) ? QStringList { outcome.mid(6) } : QStringList());
    QCOMPARE(test.messageBoxes.size(), outcome == QLatin1String("box") ? 1 : 0);
    QCOMPARE(test.programEnded, outcome == QLatin1String("ends"));
    QCOMPARE(form->isUnloaded(), outcome == QLatin1String("closes"));
    QVERIFY(!form->isFullScreen());
    QCOMPARE(form->size(), form->minimumSize());
}

// The version box and the notices lay themselves out by their text: they
// take the factor in their font, and grow with it.
void TestZoomedWindows::messageBoxTakesTheFactor()
{
    QMessageBox plain(QMessageBox::NoIcon, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), QStringLiteral("Veldrana Ver.1.01"));
    QMessageBox zoomed(QMessageBox::NoIcon, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), QStringLiteral("Veldrana Ver.1.01"));
    enlargeMessageBox(zoomed, 2);
    QCOMPARE(zoomed.font().pointSizeF(), plain.font().pointSizeF() * 2);
    plain.show();
    zoomed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zoomed));
    const auto *plainButton = plain.button(QMessageBox::Ok);
    const auto *zoomedButton = zoomed.button(QMessageBox::Ok);
    QVERIFY(zoomedButton->height() >= plainButton->height() * 3 / 2);
    QVERIFY(zoomed.width() >= plain.width() * 3 / 2);
}

void TestZoomedWindows::readerFitsTheZoomToTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("notice");
    QTest::newRow("1280 x 1024") << QSize(1280, 1024)
                                 << "veldrana: at a zoom of 2 the reading window (1210 × 1042) does not fit the "
                                    "screen (1280 × 1024): it is shown at a zoom of 1";
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << "";
}

// The reader as a user starts it with --zoom 2. Its warped reading ends at
// once on a missing picture, which shows where the start has got to: the
// line about the zoom, if any, comes before the error's.
void TestZoomedWindows::readerFitsTheZoomToTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, notice);
    TestProgram story;
    writeChapter(story, 0, { "3,7" });
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenFile(home, screen));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(VELDRANA_READER),
        { story.storyPath(), QStringLiteral("--zoom"), QStringLiteral("2"), QStringLiteral("--warp"),
            QStringLiteral("dat/r00:1") });
    QByteArray errors;
    QDeadlineTimer watchdog(60000);
    while (
        !errors.contains("error: File not found") && !watchdog.hasExpired() && reader.state() != QProcess::NotRunning) {
        reader.waitForReadyRead(1000);
        errors += reader.readAllStandardError();
    }
    reader.kill();
    reader.waitForFinished();
    const QString text = QString::fromUtf8(errors);
    QVERIFY2(text.contains(QStringLiteral("error: File not found")), qPrintable(text));
    const QString before = text.left(text.indexOf(QStringLiteral("dat/r00:1: error")));
    if (notice.isEmpty())
        QVERIFY2(!before.contains(QStringLiteral("zoom")), qPrintable(text));
    else
        QVERIFY2(before.contains(notice + QLatin1Char('\n')), qPrintable(text));
}

QTEST_MAIN(TestZoomedWindows)
#include "tst_zoomedwindows.moc"
