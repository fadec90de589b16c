// The reading engine on its own terms: the events it tells its observers
// and its silent fast-forward, which must leave the reading window exactly
// as a reading that got there.

#include "engine/readingengine.h"
#include "engine/storydriver.h"
#include "platform/clickablelabel.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "support/readerfixture.h"

#include <QtTest>

namespace {

const QStringList kChapter {
    QStringLiteral("3,1"),
    QStringLiteral("B,1,2"),
    QStringLiteral("5,1"),
    QStringLiteral("8,1,＠,最初の言葉。"),
    QStringLiteral("D"),
    QStringLiteral("0,2"),
    QStringLiteral("E"),
    QStringLiteral("9,2,,重ねる前の長い行です。"),
    QStringLiteral("6,-2"),
    QStringLiteral("8,2,カイル,短い行。,二行目"),
    QStringLiteral("1,door.wav"),
    QStringLiteral("4,-1"),
    QStringLiteral("8,3,,イベントの上。"),
    QStringLiteral("A"),
    QStringLiteral("8,0,,黒い舞台。"),
};

class Recorder : public ReadingObserver {
public:
    void lineCarriedOut(const CarriedOutLine &line) override { lines << line.line; }
    void stopped(const ReadingStop &stop) override { stops.push_back(stop); }
    QList<int> lines;
    std::vector<ReadingStop> stops;
};

} // namespace

class TestReadingEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopsTellWhatTheReaderSees();
    void fastForwardToEveryStopLooksLikeReadingThere();
    void fastForwardPastALineReadsOnFromTheNext();

private:
    QImage grabOf(ReadingWindow &window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::unique_ptr<TestProgram> m_test;
};

void TestReadingEngine::init()
{
    m_test = std::make_unique<TestProgram>();
    m_test->useStageMaskColor();
    writeChapter(*m_test, 1, kChapter);
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
    writePicture(*m_test, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 120, 40));
    writePicture(*m_test, QStringLiteral("img/ed01"), QSize(200, 400), QColor(255, 0, 128));
    writePicture(*m_test, QStringLiteral("img/ed02"), QSize(200, 400), QColor(20, 160, 60));
    ResetSettings(m_test->settings());
    m_test->settings().CurrentChapter = 1;
    m_test->settings().HeroName = QStringLiteral("アステル");
}

void TestReadingEngine::cleanup()
{
    m_test.reset();
}

void TestReadingEngine::stopsTellWhatTheReaderSees()
{
    ReadingWindow window(m_test->program);
    Recorder recorder;
    window.engine().addObserver(recorder);
    window.load();
    StoryDriver(window.engine(), StoryDriver::Scope::OneChapter).run();
    QVERIFY(m_test->errors.errors.empty());

    QCOMPARE(recorder.lines.size(), kChapter.size());
    QCOMPARE(int(recorder.stops.size()), 6);
    const ReadingStop &first = recorder.stops[0];
    QCOMPARE(first.kind, ReadingStop::Kind::Message);
    QCOMPARE(first.file, QStringLiteral("dat/r01"));
    QCOMPARE(first.line, 4);
    QCOMPARE(first.balloonSlot, std::optional<int>(1));
    QCOMPARE(first.speaker, QStringLiteral("アステル"));
    QCOMPARE(first.lines, QStringList { QStringLiteral("最初の言葉。") });

    QCOMPARE(recorder.stops[1].kind, ReadingStop::Kind::Pause);
    QCOMPARE(recorder.stops[1].pauseMilliseconds, 2000);
    QCOMPARE(recorder.stops[1].lines, QStringList());

    // A message typed over a longer one leaves the end of the longer line.
    const ReadingStop &over = recorder.stops[2];
    QCOMPARE(over.line, 10);
    QCOMPARE(over.speaker, QStringLiteral("カイル"));
    QCOMPARE(over.lines, (QStringList { QStringLiteral("短い行。の長い行です。"), QStringLiteral("二行目") }));

    const ReadingStop &end = recorder.stops.back();
    QCOMPARE(end.kind, ReadingStop::Kind::ChapterEnd);
    QCOMPARE(end.chapter, 1);
    QCOMPARE(end.line, kChapter.size());
}

// Every stop of a reading, reached again by fast-forwarding a fresh window to
// its line, shows the same window pixel for pixel and waits the same way.
void TestReadingEngine::fastForwardToEveryStopLooksLikeReadingThere()
{
    QList<QImage> frames;
    std::vector<ReadingStop> stops;
    {
        ReadingWindow window(m_test->program);
        window.load();
        window.show();
        StoryDriver(window.engine(), StoryDriver::Scope::OneChapter).run([&](const ReadingStop &stop) {
            if (stop.kind != ReadingStop::Kind::ChapterEnd) {
                frames << grabOf(window);
                stops.push_back(stop);
            }
            return true;
        });
    }
    QCOMPARE(frames.size(), 5);

    for (qsizetype i = 0; i < frames.size(); ++i) {
        // The reading above went on to the next chapter at its end.
        m_test->settings().CurrentChapter = 1;
        const size_t before = m_test->sound.played.size();
        ReadingWindow window(m_test->program);
        window.load();
        window.show();
        window.engine().openingTimer().setEnabled(false);
        window.engine().fastForward(1, stops[size_t(i)].line);
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, stops[size_t(i)].line);
        QCOMPARE(window.engine().lastStop().lines, stops[size_t(i)].lines);
        QCOMPARE(window.engine().state(),
            stops[size_t(i)].kind == ReadingStop::Kind::Pause ? ReadingEngine::State::TimedWait
                                                              : ReadingEngine::State::WaitingForReader);
        QVERIFY2(grabOf(window) == frames[i], qPrintable(QStringLiteral("stop %1").arg(i + 1)));
        // Nothing on the way was heard.
        QCOMPARE(m_test->sound.played.size(), before);
    }
}

void TestReadingEngine::fastForwardPastALineReadsOnFromTheNext()
{
    ReadingWindow window(m_test->program);
    Recorder recorder;
    window.engine().addObserver(recorder);
    window.load();
    window.engine().openingTimer().setEnabled(false);
    // Line 5 is the caption; reading goes on normally from the pause after it.
    window.engine().fastForward(1, 5);
    QCOMPARE(recorder.lines, QList<int> { 6 });
    QCOMPARE(int(recorder.stops.size()), 1);
    QCOMPARE(recorder.stops[0].kind, ReadingStop::Kind::Pause);
    QVERIFY(!window.messageWindow().chapterCaption().isHidden());
    QVERIFY(window.engine().pauseTimer().isEnabled());
}

QTEST_MAIN(TestReadingEngine)
#include "tst_readingengine.moc"
