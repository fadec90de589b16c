#include "forms/formwindow.h"
#include "screens/chapterselect.h"
#include "screens/heronamedialog.h"
#include "screens/profilewindow.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "screens/titlemenu.h"
#include "settings/settingsroutines.h"
#include "support/testprogram.h"

#include <functional>
#include <memory>
#include <QtTest>
#include <QWindow>

// Opens a window of the program over an opener.
using Open = std::function<std::unique_ptr<FormWindow>(Program &, QWidget *)>;
Q_DECLARE_METATYPE(Open)

// Where the windows are placed: centred with their frame, and every window
// opened over another one tied to it, since a Wayland compositor places a
// window by its opener and ignores the position that the program asks for.
class TestFormWindow : public QObject {
    Q_OBJECT

private slots:
    void frameIsCentred_data();
    void frameIsCentred();
    void windowsAreTiedToTheirOpener_data();
    void windowsAreTiedToTheirOpener();
};

void TestFormWindow::frameIsCentred_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("topLeft");
    // The reading window, 605 x 521.
    QTest::newRow("frameless") << QRect(0, 0, 1920, 1200) << QMargins() << QPoint(657, 339);
    QTest::newRow("title bar of 30 and edges of 1")
        << QRect(0, 0, 1920, 1200) << QMargins(1, 30, 1, 1) << QPoint(656, 324);
    QTest::newRow("below a panel, on a second screen")
        << QRect(1920, 32, 1280, 992) << QMargins(4, 24, 4, 4) << QPoint(1920 + 333, 32 + 221);
}

void TestFormWindow::frameIsCentred()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, topLeft);
    const QPoint placed = centredFrameTopLeft(available, QSize(605, 521), frame);
    QCOMPARE(placed, topLeft);
    // The frame's middle, title bar included, is the screen's middle.
    const QRect outer(placed, QSize(605, 521).grownBy(frame));
    QVERIFY(std::abs(outer.center().x() - available.center().x()) <= 1);
    QVERIFY(std::abs(outer.center().y() - available.center().y()) <= 1);
}

void TestFormWindow::windowsAreTiedToTheirOpener_data()
{
    QTest::addColumn<Open>("openWindow");
    QTest::addColumn<bool>("overReadingWindow");
    QTest::newRow("reading window, from the title menu")
        << Open([](Program &p, QWidget *w) { return std::make_unique<ReadingWindow>(p, w); }) << false;
    QTest::newRow("chapter select, from the title menu")
        << Open([](Program &p, QWidget *w) { return std::make_unique<ChapterSelect>(p, w); }) << false;
    QTest::newRow("profile, from the title menu")
        << Open([](Program &p, QWidget *w) { return std::make_unique<ProfileWindow>(p, w); }) << false;
    QTest::newRow("settings, from the reading window")
        << Open([](Program &p, QWidget *w) { return std::make_unique<ReaderSettingsDialog>(p, w); }) << true;
    QTest::newRow("hero's name, from the reading window")
        << Open([](Program &p, QWidget *w) { return std::make_unique<HeroNameDialog>(p, w); }) << true;
}

void TestFormWindow::windowsAreTiedToTheirOpener()
{
    QFETCH(Open, openWindow);
    QFETCH(bool, overReadingWindow);
    TestProgram test;
    resetSettings(test.settings());
    TitleMenu menu(test.program);
    menu.show();
    std::unique_ptr<ReadingWindow> reading;
    QWidget *opener = &menu;
    if (overReadingWindow) {
        reading = std::make_unique<ReadingWindow>(test.program, &menu);
        reading->show();
        opener = reading.get();
    }
    std::unique_ptr<FormWindow> window = openWindow(test.program, opener);
    window->show();
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->transientParent(), opener->windowHandle());
}

QTEST_MAIN(TestFormWindow)
#include "tst_formwindow.moc"
