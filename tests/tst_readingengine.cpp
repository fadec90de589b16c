// The reading engine on its own terms, with no window: what it asks of the
// stage, the message area and the dialogs and in which order, the stops it
// tells its observers, and where a fault ends the reading.

#include "engine/readingengine.h"
#include "engine/readingtimers.h"
#include "harness/recordingfrontend.h"
#include "harness/storydriver.h"
#include "settings/settingsroutines.h"
#include "story/runtimeerror.h"
#include "support/readerfixture.h"

#include <QtTest>

namespace {

const QStringList kChapter = sceneChapter();

using Recorder = LineAndStopRecorder;

// The calls of one kind, in order.
QStringList callsStartingWith(const QStringList &calls, const QString &start)
{
    QStringList kept;
    for (const QString &call : calls)
        if (call.startsWith(start))
            kept << call;
    return kept;
}

} // namespace

class TestReadingEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopsTellWhatTheReaderSees();
    void callsComeInReadingOrder();
    void fastForwardPastALineReadsOnFromTheNext();
    void longMessageKeepsOnlyWhatShows_data();
    void longMessageKeepsOnlyWhatShows();
    void characterOutsideTheBmpIsOneCell();
    void faultEndsTheReadingAtItsLine_data();
    void faultEndsTheReadingAtItsLine();
    void dialogsEndSkipping();
    void replayBelowTheProgressEndsTheReading();
    void soundPlayingOnIsSilencedWhenItsReadingGoes_data();
    void soundPlayingOnIsSilencedWhenItsReadingGoes();

private:
    // A fresh engine on the recording front end, started and observed.
    std::unique_ptr<ReadingEngine> startEngine();

    std::unique_ptr<TestProgram> m_test;
    RecordingFrontEnd m_frontEnd;
    Recorder m_recorder;
};

void TestReadingEngine::init()
{
    m_test = std::make_unique<TestProgram>();
    writeChapter(*m_test, 1, kChapter);
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->settings().heroName = QStringLiteral("アステル");
    m_frontEnd = RecordingFrontEnd();
    m_recorder = Recorder();
}

void TestReadingEngine::cleanup()
{
    m_test.reset();
}

std::unique_ptr<ReadingEngine> TestReadingEngine::startEngine()
{
    auto engine = std::make_unique<ReadingEngine>(
        m_test->program.programState, m_test->program.services, m_frontEnd.frontEnd());
    engine->addObserver(m_recorder);
    engine->start();
    return engine;
}

void TestReadingEngine::stopsTellWhatTheReaderSees()
{
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    StoryDriver(*engine, m_test->timers, StoryDriver::Scope::OneChapter).run();
    QVERIFY(m_test->errors.errors.empty());

    QCOMPARE(m_recorder.lines.size(), kChapter.size());
    QCOMPARE(int(m_recorder.stops.size()), 6);
    const ReadingStop &first = m_recorder.stops[0];
    QCOMPARE(first.kind, ReadingStop::Kind::Message);
    QCOMPARE(first.file, QStringLiteral("dat/r01"));
    QCOMPARE(first.line, 4);
    QCOMPARE(first.balloonSlot, std::optional<int>(1));
    QCOMPARE(first.speaker, QStringLiteral("アステル"));
    QCOMPARE(first.lines, QStringList { QStringLiteral("最初の言葉。") });

    QCOMPARE(m_recorder.stops[1].kind, ReadingStop::Kind::Pause);
    QCOMPARE(m_recorder.stops[1].pauseMilliseconds, 2000);
    QCOMPARE(m_recorder.stops[1].lines, QStringList());

    // A message typed over a longer one leaves the end of the longer line.
    const ReadingStop &over = m_recorder.stops[2];
    QCOMPARE(over.line, 10);
    QCOMPARE(over.speaker, QStringLiteral("カイル"));
    QCOMPARE(over.lines, (QStringList { QStringLiteral("短い行。の長い行です。"), QStringLiteral("二行目") }));

    const ReadingStop &end = m_recorder.stops.back();
    QCOMPARE(end.kind, ReadingStop::Kind::ChapterEnd);
    QCOMPARE(end.chapter, 1);
    QCOMPARE(end.line, kChapter.size());
    // The sound went to the sound player, not to the front end.
    QCOMPARE(m_test->sound.played.size(), size_t(1));
    QCOMPARE(m_test->sound.played.front().mode, SoundMode::Sync);
}

// Every advance clears the text and hides the marks before the lines run;
// a message puts its balloon up, names the speaker and types its cells one
// by one, each line 18 pixels below the last and each cell 16 to the right,
// and only then shows "▼".
void TestReadingEngine::callsComeInReadingOrder()
{
    writeChapter(*m_test, 1,
        { QStringLiteral("3,1"), QStringLiteral("8,2,＠,あい,う"), QStringLiteral("A"), QStringLiteral("D"),
            QStringLiteral("8,0,,え"), QStringLiteral("E") });
    m_test->settings().typingSpeed = 3;
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    StoryDriver(*engine, m_test->timers, StoryDriver::Scope::OneChapter).run();
    QVERIFY(m_test->errors.errors.empty());

    const QStringList advance { QStringLiteral("clear"), QStringLiteral("next mark off"),
        QStringLiteral("hide balloon") };
    QStringList expected = advance;
    expected << QStringLiteral("stage 3,1") << QStringLiteral("balloon 210") << QStringLiteral("speaker アステル")
             << QStringLiteral("type あ 0,0") << QStringLiteral("type い 16,0") << QStringLiteral("type う 0,18")
             << QStringLiteral("next mark on");
    expected << advance;
    expected << QStringLiteral("stage A") << QStringLiteral("clear") << QStringLiteral("caption Chapter 1")
             << QStringLiteral("balloon -190") << QStringLiteral("speaker ") << QStringLiteral("type え 0,0")
             << QStringLiteral("next mark on");
    expected << advance << QStringLiteral("hide caption");
    QCOMPARE(m_frontEnd.calls, expected);
}

void TestReadingEngine::fastForwardPastALineReadsOnFromTheNext()
{
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    // Line 5 is the caption; reading goes on normally from the pause after it.
    engine->fastForward(1, 5, ReadingEngine::FastForward::ReturnToStop);
    QCOMPARE(m_recorder.lines, QList<int> { 6 });
    QCOMPARE(int(m_recorder.stops.size()), 1);
    QCOMPARE(m_recorder.stops[0].kind, ReadingStop::Kind::Pause);
    // The caption was shown on the way and not hidden since.
    QCOMPARE(callsStartingWith(m_frontEnd.calls, QStringLiteral("caption")).size(), 1);
    QVERIFY(callsStartingWith(m_frontEnd.calls, QStringLiteral("hide caption")).isEmpty());
    QVERIFY(m_test->timers.timer(readingtimers::kPause).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kPause).interval(), 2000);
    // The opening timer would open the chapter again from its start.
    QVERIFY(!m_test->timers.timer(readingtimers::kOpening).isEnabled());
}

void TestReadingEngine::longMessageKeepsOnlyWhatShows_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<bool>("overflows");

    const QString wide(500, QChar(0x25A0));
    QTest::newRow("ten lines of 500 cells") << QStringList(10, wide).join(u',') << 5000 << false;
    // The 2048th cell's right edge, 16 * 2048, does not fit in 16 bits: the
    // fault comes after the cell is drawn and before its pause.
    QTest::newRow("a line of 2048 cells") << QString(2048, QChar(0x25A0)) << 2047 << true;
    // The 1822nd line's top, 18 * 1821, does not fit.
    QTest::newRow("1822 lines") << QStringList(1822, QStringLiteral("ab")).join(u',') << 1821 * 2 << true;
}

void TestReadingEngine::longMessageKeepsOnlyWhatShows()
{
    QFETCH(QString, lines);
    QFETCH(int, pauses);
    QFETCH(bool, overflows);
    m_test->settings().typingSpeed = 0;
    writeChapter(*m_test, 1, { QStringLiteral("8,1,n,") + lines });
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    m_test->timers.timer(readingtimers::kOpening).fire();

    // Every character takes its pause, seen or not.
    QCOMPARE(int(m_test->sleeps.size()), pauses);
    QCOMPARE(m_test->sleeps.back(), 50);
    if (overflows) {
        QCOMPARE(m_test->errors.errors.size(), size_t(1));
        QCOMPARE(m_test->errors.errors.front().kind(), ErrorKind::Overflow);
        QVERIFY(engine->hasFailed());
        QVERIFY(m_recorder.stops.empty());
        return;
    }
    QVERIFY(m_test->errors.errors.empty());
    // What the stop keeps of the text is what the surface can show: five
    // lines of 36 cells.
    QCOMPARE(m_recorder.stops.size(), size_t(1));
    QCOMPARE(m_recorder.stops[0].lines, QStringList(5, QString(36, QChar(0x25A0))));
}

// A hero's name outside the BMP ("𠮷", two UTF-16 units) is one character:
// one cell typed, one pause, and one of the 36 cells a line keeps; a
// message typed over it covers it cell for cell.
void TestReadingEngine::characterOutsideTheBmpIsOneCell()
{
    m_test->settings().heroName = QStringLiteral("𠮷");
    m_test->settings().typingSpeed = 0;
    const QString wide(34, QChar(0x3042));
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,,") + wide + QStringLiteral("＠＠＠"), QStringLiteral("9,1,,＠＠＠abc"),
            QStringLiteral("8,1,,xy") });
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    StoryDriver(*engine, m_test->timers, StoryDriver::Scope::OneChapter).run();
    QVERIFY(m_test->errors.errors.empty());

    const QStringList typed = callsStartingWith(m_frontEnd.calls, QStringLiteral("type "));
    QCOMPARE(typed.size(), 37 + 6 + 2);
    QCOMPARE(typed[34], QStringLiteral("type 𠮷 544,0"));
    QCOMPARE(typed[36], QStringLiteral("type 𠮷 576,0"));
    QCOMPARE(typed[37 + 3], QStringLiteral("type a 48,0"));
    QCOMPARE(int(m_test->sleeps.size()), 37 + 6 + 2);

    QCOMPARE(m_recorder.stops.size(), size_t(3));
    QCOMPARE(m_recorder.stops[0].lines, QStringList { wide + QStringLiteral("𠮷𠮷") });
    QCOMPARE(m_recorder.stops[1].lines, QStringList { QStringLiteral("xy𠮷abc") });
}

void TestReadingEngine::faultEndsTheReadingAtItsLine_data()
{
    QTest::addColumn<QStringList>("chapter");
    QTest::addColumn<bool>("pictureFails");
    QTest::addColumn<int>("line");
    QTest::addColumn<ErrorKind>("kind");

    const QStringList picture { QStringLiteral("9,1,a,一"), QStringLiteral("3,7"), QStringLiteral("9,1,a,二") };
    QTest::newRow("a picture that cannot be loaded") << picture << true << 2 << ErrorKind::FileNotFound;
    QTest::newRow("a pause too long for 16 bits") << QStringList { QStringLiteral("9,1,a,一"), QStringLiteral("0,40"),
        QStringLiteral("9,1,a,二") } << false << 2 << ErrorKind::Overflow;
}

void TestReadingEngine::faultEndsTheReadingAtItsLine()
{
    QFETCH(QStringList, chapter);
    QFETCH(bool, pictureFails);
    QFETCH(int, line);
    QFETCH(ErrorKind, kind);
    writeChapter(*m_test, 1, chapter);
    if (pictureFails) {
        m_frontEnd.whenStageCommand = [](const ScenarioCommand &) {
            throw RuntimeError(ErrorKind::FileNotFound, QStringLiteral("img/back07"));
        };
    }
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    StoryDriver(*engine, m_test->timers, StoryDriver::Scope::OneChapter).run();

    QVERIFY(engine->hasFailed());
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const RuntimeError &error = m_test->errors.errors.front();
    QCOMPARE(error.kind(), kind);
    QCOMPARE(error.location().file, QStringLiteral("dat/r01"));
    QCOMPARE(error.location().lineNumber, line);
    QCOMPARE(error.location().lineText, chapter[line - 1]);
    // Nothing after the line ran, and no stop came.
    QCOMPARE(m_recorder.lines, QList<int> { 1 });
    QVERIFY(m_recorder.stops.empty());
    QVERIFY(callsStartingWith(m_frontEnd.calls, QStringLiteral("type 二")).isEmpty());
}

// The name question comes in its turn and ends skipping; the prologue's end
// opens the reader settings, which end it too.
void TestReadingEngine::dialogsEndSkipping()
{
    writeChapter(*m_test, 0, { QStringLiteral("9,1,a,一"), QStringLiteral("C"), QStringLiteral("9,1,a,二") });
    m_test->settings().currentChapter = 0;
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    QList<bool> skippingWhenAsked;
    // The reader goes on skipping after the name, until the settings.
    m_frontEnd.whenAskedName = [&] {
        skippingWhenAsked << engine->isSkipping();
        engine->setSkipping(true);
    };
    m_frontEnd.whenSettingsOpened = [&] { skippingWhenAsked << engine->isSkipping(); };
    m_test->settings().typingSpeed = 3;
    engine->setSkipping(true);
    m_test->timers.timer(readingtimers::kOpening).fire();

    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(callsStartingWith(m_frontEnd.calls, QStringLiteral("ask name")).size(), 1);
    QCOMPARE(callsStartingWith(m_frontEnd.calls, QStringLiteral("settings")).size(), 1);
    const qsizetype asked = m_frontEnd.calls.indexOf(QStringLiteral("ask name"));
    QVERIFY(asked > m_frontEnd.calls.indexOf(QStringLiteral("type 一 0,0")));
    QVERIFY(asked < m_frontEnd.calls.indexOf(QStringLiteral("type 二 0,0")));
    QCOMPARE(skippingWhenAsked, (QList<bool> { false, false }));
    QCOMPARE(m_recorder.stops.back().kind, ReadingStop::Kind::ChapterEnd);
    QVERIFY(m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
}

// A replayed chapter below the progress ends the reading at its end instead
// of opening the next.
void TestReadingEngine::replayBelowTheProgressEndsTheReading()
{
    writeProgress(*m_test->store, 3);
    m_test->settings().replaying = 1;
    writeChapter(*m_test, 1, { QStringLiteral("9,1,a,一") });
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    m_test->timers.timer(readingtimers::kOpening).fire();
    QCOMPARE(m_frontEnd.calls.back(), QStringLiteral("end reading"));
    QVERIFY(!m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
    QVERIFY(m_recorder.stops.empty());
}

// A sound that plays on (a `2` line) belongs to the reading that started
// it: it stops when the reading closes, when a replay takes the reading back
// before its line, and when the reader switches sound off.
void TestReadingEngine::soundPlayingOnIsSilencedWhenItsReadingGoes_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("silenced");

    QTest::newRow("the reading closes") << "close" << true;
    QTest::newRow("a replay to an earlier stop") << "replay" << true;
    QTest::newRow("sound switched off in the settings") << "sound off" << true;
    QTest::newRow("the settings closed with sound on") << "sound on" << false;
}

void TestReadingEngine::soundPlayingOnIsSilencedWhenItsReadingGoes()
{
    QFETCH(QString, what);
    QFETCH(bool, silenced);

    writeChapter(
        *m_test, 1, { QStringLiteral("8,0,,一。"), QStringLiteral("2,long.wav"), QStringLiteral("8,0,,二。") });
    const std::unique_ptr<ReadingEngine> engine = startEngine();
    m_test->timers.timer(readingtimers::kOpening).fire();
    engine->continueReading();
    QCOMPARE(m_test->sound.played.size(), size_t(1));
    QCOMPARE(m_test->sound.played.back().mode, SoundMode::Async);
    QCOMPARE(m_test->sound.stops, 0);

    if (what == "close") {
        engine->close();
    } else if (what == "replay") {
        engine->fastForward(1, 1, ReadingEngine::FastForward::ReturnToStop);
        QVERIFY(engine->isWaitingForReader());
    } else {
        m_frontEnd.whenSettingsOpened = [&] { m_test->settings().soundEffects = what == "sound off" ? 0 : 1; };
        engine->openReaderSettings();
    }
    QCOMPARE(m_test->sound.stops > 0, silenced);
    // The replay plays nothing of what it passes.
    QCOMPARE(m_test->sound.played.size(), size_t(1));
}

QTEST_MAIN(TestReadingEngine)
#include "tst_readingengine.moc"
