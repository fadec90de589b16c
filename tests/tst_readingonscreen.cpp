// The reading as the reading window shows it: a silent fast-forward leaves
// the window exactly as a reading that got there, a long message inks the
// last cells the text surface shows, and pictures decoded ahead show as
// their files are when their line comes.

#include "engine/readingengine.h"
#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "stage/picturebatch.h"
#include "stage/stage.h"
#include "support/picturefilechanges.h"
#include "support/readerfixture.h"

#include <QDateTime>
#include <QFile>
#include <QThreadPool>
#include <QtTest>

namespace {

const QStringList kChapter = sceneChapter();

using Recorder = LineAndStopRecorder;

} // namespace

Q_DECLARE_METATYPE(std::optional<ErrorKind>)

class TestReadingOnScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fastForwardToEveryStopLooksLikeReadingThere();
    void longMessageInksTheLastCellsThatShow();
    void picturesChangedAtAStopShowAsTheyAreThen_data();
    void picturesChangedAtAStopShowAsTheyAreThen();

private:
    std::unique_ptr<TestProgram> m_test;
};

void TestReadingOnScreen::init()
{
    m_test = std::make_unique<TestProgram>();
    m_test->useStageMaskColor();
    writeChapter(*m_test, 1, kChapter);
    writeSceneryPictures(*m_test);
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->settings().heroName = QStringLiteral("アステル");
}

void TestReadingOnScreen::cleanup()
{
    m_test.reset();
}

// Every stop of a reading, reached again by fast-forwarding a fresh window to
// its line, shows the same window pixel for pixel and waits the same way.
void TestReadingOnScreen::fastForwardToEveryStopLooksLikeReadingThere()
{
    const std::vector<GrabbedStop> stops = readChapterGrabbingStops(*m_test);
    QCOMPARE(stops.size(), size_t(5));

    for (const GrabbedStop &reached : stops) {
        // The reading above went on to the next chapter at its end.
        m_test->settings().currentChapter = 1;
        const size_t before = m_test->sound.played.size();
        ReadingWindow window(m_test->program);
        window.load();
        window.show();
        window.engine().fastForward(1, reached.stop.line, ReadingEngine::FastForward::ReturnToStop);
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, reached.stop.line);
        QCOMPARE(window.engine().lastStop().lines, reached.stop.lines);
        QCOMPARE(window.engine().state(),
            reached.stop.kind == ReadingStop::Kind::Pause ? ReadingEngine::State::TimedWait
                                                          : ReadingEngine::State::WaitingForReader);
        QVERIFY2(grabOf(window) == reached.grab, qPrintable(QStringLiteral("line %1").arg(reached.stop.line)));
        // Nothing on the way was heard.
        QCOMPARE(m_test->sound.played.size(), before);
    }
}

void TestReadingOnScreen::longMessageInksTheLastCellsThatShow()
{
    const QString wide(500, QChar(0x25A0));
    writeChapter(*m_test, 1, { QStringLiteral("8,1,n,") + QStringList(10, wide).join(u',') });
    ReadingWindow window(m_test->program);
    window.load();
    m_test->timers.timer(readingtimers::kOpening).fire();
    QVERIFY(m_test->errors.errors.empty());
    // The surface shows five lines, the last in its top half, of 36 cells,
    // the last in one column.
    const QImage text = window.messageWindow().textSurface().surface().image();
    const auto inked = [&text](const QRect &rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (text.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    QVERIFY(inked(QRect(544, 0, 16, 18)));
    QVERIFY(inked(QRect(0, 72, 16, 9)));
}

void TestReadingOnScreen::picturesChangedAtAStopShowAsTheyAreThen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::optional<ErrorKind>>("fault");
    QTest::addColumn<int>("faultLine");

    const std::optional<ErrorKind> none;
    for (const char *const file : { "img/back02", "img/ed02" }) {
        QTest::addRow("%s unchanged", file) << file << "none" << none << 0;
        QTest::addRow("%s repainted", file) << file << "repaint" << none << 0;
        QTest::addRow("%s repainted, its time kept", file) << file << "repaint, time kept" << none << 0;
    }
    QTest::newRow("background removed") << "img/back02"
                                        << "remove" << std::optional(ErrorKind::FileNotFound) << 3;
    QTest::newRow("character spoilt") << "img/ed02"
                                      << "spoil" << std::optional(ErrorKind::InvalidPicture) << 4;
}

// While the reader reads a message, the pictures of the lines after it are
// decoded ahead; a picture file changed meanwhile is shown, or faults, as it
// is when its line comes.
void TestReadingOnScreen::picturesChangedAtAStopShowAsTheyAreThen()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(std::optional<ErrorKind>, fault);
    QFETCH(int, faultLine);

    writeChapter(*m_test, 1,
        { QStringLiteral("3,1"), QStringLiteral("8,0,,一。"), QStringLiteral("3,2"), QStringLiteral("B,1,2"),
            QStringLiteral("6,2"), QStringLiteral("8,0,,二。") });
    writePicture(*m_test, QStringLiteral("img/back02"), QSize(600, 400), QColor(90, 90, 20));
    // As a story's files are: changed long before they are read, so that
    // only their stamp is looked at again.
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QString path = m_test->storyDir.filePath(file);
    for (const QString &picture : { QStringLiteral("img/back02"), QStringLiteral("img/ed02") })
        setModificationTime(m_test->storyDir.filePath(picture), longAgo);

    ReadingWindow window(m_test->program);
    Recorder recorder;
    window.engine().addObserver(recorder);
    window.load();
    m_test->timers.timer(readingtimers::kOpening).fire();
    QCOMPARE(recorder.stops.size(), size_t(1));
    // The decoding ahead is done before anything changes.
    pictureDecoders().waitForDone();

    const QColor repainted(250, 250, 250);
    const QSize size = file.endsWith(QLatin1String("back02")) ? QSize(600, 400) : QSize(200, 400);
    if (change.startsWith(QLatin1String("repaint"))) {
        writePicture(*m_test, file, size, repainted);
        if (change.endsWith(QLatin1String("time kept")))
            setModificationTime(path, longAgo);
    } else if (change == QLatin1String("remove")) {
        changePictureFile(path, change);
    } else if (change == QLatin1String("spoil")) {
        QFile spoilt(path);
        QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("BM not a picture");
    }

    window.engine().continueReading();
    if (fault) {
        QCOMPARE(m_test->errors.errors.size(), size_t(1));
        QCOMPARE(m_test->errors.errors.front().kind(), *fault);
        QCOMPARE(m_test->errors.errors.front().location().lineNumber, faultLine);
        return;
    }
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(recorder.stops.size(), size_t(2));
    QCOMPARE(recorder.stops[1].line, 6);
    const QImage stage = window.stage().main().image();
    const bool changed = change != QLatin1String("none");
    // The background's column 0, and the middle column with ed02.
    QCOMPARE(QColor(stage.pixel(100, 200)),
        changed && file.endsWith(QLatin1String("back02")) ? repainted : QColor(90, 90, 20));
    QCOMPARE(QColor(stage.pixel(300, 200)),
        changed && file.endsWith(QLatin1String("ed02")) ? repainted : QColor(20, 160, 60));
}

QTEST_MAIN(TestReadingOnScreen)
#include "tst_readingonscreen.moc"
