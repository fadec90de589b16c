#include "program/readerapplication.h"
#include "screens/chapterselect.h"
#include "screens/heronamedialog.h"
#include "screens/profilewindow.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "screens/titlemenu.h"
#include "support/testprogram.h"

#include <functional>
#include <memory>
#include <QtTest>

// Task bars and window switchers list every window of the program by its
// title: each has one by its role, even the windows without a title bar,
// while the class that the window system groups them by stays "mirvane".
class TestWindowTitles : public QObject {
    Q_OBJECT

private slots:
    void titledByRole_data();
    void titledByRole();
};

using MakeWindow = std::function<std::unique_ptr<QWidget>(Program &)>;
Q_DECLARE_METATYPE(MakeWindow)

void TestWindowTitles::titledByRole_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QString>("title");
    QTest::newRow("title menu") << MakeWindow([](Program &p) { return std::make_unique<TitleMenu>(p); }) << "Veldrana";
    QTest::newRow("reading window") << MakeWindow([](Program &p) { return std::make_unique<ReadingWindow>(p); })
                                    << "Veldrana";
    QTest::newRow("chapter select") << MakeWindow([](Program &p) { return std::make_unique<ChapterSelect>(p); })
                                    << "Chapter select";
    QTest::newRow("reader settings") << MakeWindow([](Program &p) { return std::make_unique<ReaderSettingsDialog>(p); })
                                     << "Reader settings";
    QTest::newRow("hero name") << MakeWindow([](Program &p) { return std::make_unique<HeroNameDialog>(p); })
                               << "Hero's name";
    QTest::newRow("profile") << MakeWindow([](Program &p) { return std::make_unique<ProfileWindow>(p); }) << "Profile";
}

void TestWindowTitles::titledByRole()
{
    QFETCH(MakeWindow, make);
    QFETCH(QString, title);
    TestProgram test;
    const std::unique_ptr<QWidget> window = make(test.program);
    QCOMPARE(window->windowTitle(), title);
    // A screen reader says the same name.
    QCOMPARE(window->accessibleName(), title);
}

int main(int argc, char **argv)
{
    // The program's own application object, which names the class.
    ReaderApplication app(argc, argv);
    if (QCoreApplication::applicationName() != QLatin1String("mirvane")) {
        qCritical("the class name is %s", qPrintable(QCoreApplication::applicationName()));
        return 1;
    }
    TestWindowTitles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowtitles.moc"
