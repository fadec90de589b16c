// Replays that start at a checkpoint of the chapter instead of its first
// line: the reading window must show every stop exactly as the first reading
// and the replay from the chapter's start show it, and after an edit of the
// chapter file exactly as a reading of the edited file shows it.

#include "engine/texthistory.h"
#include "harness/storydriver.h"
#include "screens/heronamedialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "support/readerfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Pictures, characters mirrored and cleared, a table changed under a
// character, captions shown and hidden, messages typed over ones read
// past, pauses, a cleared screen and the name question.
const QStringList kChapter {
    QStringLiteral("3,1"), // 1
    QStringLiteral("B,1,2"),
    QStringLiteral("D"),
    QStringLiteral("5,1"),
    QStringLiteral("8,1,,一つ目。"), // 5
    QStringLiteral("E"),
    QStringLiteral("6,-2"),
    QStringLiteral("9,1,,重ねる前の長い行です。"),
    QStringLiteral("8,2,カイル,短い行。,二行目"),
    QStringLiteral("0,2"), // 10
    QStringLiteral("4,-1"),
    QStringLiteral("8,3,,イベントの上。"),
    QStringLiteral("C"),
    QStringLiteral("8,0,＠,名前のあと。"),
    QStringLiteral("A"), // 15
    QStringLiteral("9,0,,間の言葉。"),
    QStringLiteral("0,1"),
    QStringLiteral("3,1"),
    QStringLiteral("7,2"),
    QStringLiteral("8,1,＠,背景の上。"), // 20
    QStringLiteral("B,2,1"),
    QStringLiteral("D"),
    QStringLiteral("8,2,,表が変わった。"),
    QStringLiteral("6,0"),
    QStringLiteral("E"), // 25
    QStringLiteral("9,1,,一行。"),
    QStringLiteral("8,1,,重ねた。,二行目"),
    QStringLiteral("4,-1"),
    QStringLiteral("5,-1"),
    QStringLiteral("8,3,,最後の前。"), // 30
    QStringLiteral("0,3"),
    QStringLiteral("7,0"),
    QStringLiteral("8,1,,最後に。"),
};
constexpr int kLastStop = 33;

const QString kHero = QStringLiteral("アステル");

} // namespace

class TestReplayCheckpoints : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyStopLooksAsTheFirstReading_data();
    void everyStopLooksAsTheFirstReading();
    void anEditKeepsTheCheckpointsBeforeIt_data();
    void anEditKeepsTheCheckpointsBeforeIt();

private:
    // Reads chapter 1 in the window to its last stop, with a checkpoint
    // every so many lines and at most so many kept.
    void readToTheLastStop(ReadingWindow &window, int spacing, size_t mostKept);
    // Goes back to the stop at the line through the history; a pause,
    // which the history does not list, by the replay that a live reload
    // makes.
    bool goBackTo(ReadingWindow &window, int line);

    std::unique_ptr<TestProgram> m_test;
};

void TestReplayCheckpoints::init()
{
    FormWindow::installKeyPreview();
    m_test = std::make_unique<TestProgram>();
    m_test->useStageMaskColor();
    writeChapter(*m_test, 1, kChapter);
    writeSceneryPictures(*m_test);
    dateStoryBack(*m_test);
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_test->settings().currentChapter = 1;
    m_test->modal.handler = [](FormWindow &window) {
        if (auto *nameDialog = qobject_cast<HeroNameDialog *>(&window)) {
            nameDialog->nameEdit().setText(kHero);
            nameDialog->okButton().click();
        }
    };
}

void TestReplayCheckpoints::cleanup()
{
    m_test.reset();
}

void TestReplayCheckpoints::readToTheLastStop(ReadingWindow &window, int spacing, size_t mostKept)
{
    window.comforts().goingBack().checkpoints().setBounds(spacing, mostKept);
    window.load();
    window.show();
    StoryDriver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter).run([](const ReadingStop &stop) {
        return stop.line < kLastStop;
    });
}

bool TestReplayCheckpoints::goBackTo(ReadingWindow &window, int line)
{
    const std::vector<TextHistory::Entry> &entries = window.comforts().historyPanel().history().entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (window.comforts().historyPanel().history().canGoBackTo(i) && entries[i].stopLine == line)
            return window.comforts().goingBack().goBackTo(i);
    }
    return window.comforts().goingBack().replayChapterTo(1, line);
}

void TestReplayCheckpoints::everyStopLooksAsTheFirstReading_data()
{
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("mostKept");
    QTest::newRow("a checkpoint at every stop") << 1 << 100;
    QTest::newRow("one every four lines") << 4 << 100;
    QTest::newRow("thinned out to three") << 1 << 3;
    QTest::newRow("thinned out to one") << 1 << 1;
}

// From the last stop back to each stop, reading on to the last stop in
// between (which takes checkpoints of the normal reading again), then the
// same with every replay from the chapter's start, then forward.
void TestReplayCheckpoints::everyStopLooksAsTheFirstReading()
{
    QFETCH(int, spacing);
    QFETCH(int, mostKept);
    const std::vector<GrabbedStop> first = readChapterGrabbingStops(*m_test);
    QCOMPARE(int(first.size()), 12);
    QVERIFY(m_test->errors.errors.empty());
    m_test->settings().currentChapter = 1;

    ReadingWindow window(m_test->program);
    readToTheLastStop(window, spacing, size_t(mostKept));
    ReplayCheckpoints &checkpoints = window.comforts().goingBack().checkpoints();
    QVERIFY(checkpoints.size() > 0);
    QVERIFY(checkpoints.size() <= size_t(mostKept));
    const auto showsAsTheFirstReading = [&](size_t i) {
        const ReadingStop &target = first[i].stop;
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, target.line);
        QCOMPARE(window.engine().lastStop().speaker, target.speaker);
        QCOMPARE(window.engine().lastStop().lines, target.lines);
        QCOMPARE(window.state(),
            target.kind == ReadingStop::Kind::Pause ? ReadingEngine::State::TimedWait
                                                    : ReadingEngine::State::WaitingForReader);
        QCOMPARE(grabOf(window), first[i].grab);
        QVERIFY(checkpoints.size() <= size_t(mostKept));
    };
    int fromCheckpoints = 0;
    for (const bool full : { false, true }) {
        for (size_t i = first.size(); i-- > 0;) {
            const ReadingStop &target = first[i].stop;
            if (full)
                window.comforts().goingBack().forgetCheckpoints();
            fromCheckpoints += checkpoints.nearestBefore(target.line) != nullptr;
            QVERIFY2(goBackTo(window, target.line), qPrintable(QString::number(target.line)));
            showsAsTheFirstReading(i);
            if (QTest::currentTestFailed())
                return;
            StoryDriver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter)
                .run([](const ReadingStop &stop) { return stop.line < kLastStop; });
            QCOMPARE(window.engine().lastStop().line, kLastStop);
        }
        if (!full)
            QVERIFY(fromCheckpoints > 0);
    }
    // Forward from stop to stop without reading, as a live reading's warps
    // go: each replay starts at checkpoints that the replays before took
    // out of sight, with the columns still owed to the stage.
    window.comforts().goingBack().forgetCheckpoints();
    for (size_t i = 0; i < first.size(); ++i) {
        QVERIFY(window.comforts().goingBack().replayChapterTo(1, first[i].stop.line));
        showsAsTheFirstReading(i);
        if (QTest::currentTestFailed())
            return;
    }
    // Reading on from a replay ends the chapter as ever.
    QVERIFY(goBackTo(window, 20));
    StoryDriver driver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter);
    while (driver.goOn()) { }
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(window.state(), ReadingEngine::State::BetweenChapters);
    QCOMPARE(m_test->settings().heroName, kHero);
}

void TestReplayCheckpoints::anEditKeepsTheCheckpointsBeforeIt_data()
{
    QTest::addColumn<bool>("settled");
    QTest::addColumn<int>("editedLine");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("fromCheckpoint");

    for (const bool settled : { true, false }) {
        const char *const age = settled ? "settled" : "just written";
        // Before the first checkpoint's lines read ahead: none holds.
        QTest::addRow("%s, the character table at line 2", age) << settled << 2 << "B,2,1" << false;
        QTest::addRow("%s, a message at line 14", age) << settled << 14 << "8,0,＠,名前を聞いたあと。" << true;
        QTest::addRow("%s, a character at line 24", age) << settled << 24 << "6,-2" << true;
    }
}

// The chapter file is edited after it was read to its last stop; going back
// to every stop after the edit (the edited one refused) must show what a
// reading of the edited file shows, whether the replay starts at a checkpoint before the edit or at
// the chapter's first line.
void TestReplayCheckpoints::anEditKeepsTheCheckpointsBeforeIt()
{
    QFETCH(bool, settled);
    QFETCH(int, editedLine);
    QFETCH(QString, edit);
    QFETCH(bool, fromCheckpoint);

    QStringList edited = kChapter;
    edited[editedLine - 1] = edit;
    writeChapter(*m_test, 1, edited);
    const std::vector<GrabbedStop> expected = readChapterGrabbingStops(*m_test);
    QVERIFY(m_test->errors.errors.empty());
    m_test->settings().currentChapter = 1;
    writeChapter(*m_test, 1, kChapter);
    if (settled)
        dateStoryBack(*m_test);

    ReadingWindow window(m_test->program);
    readToTheLastStop(window, 1, 100);
    const ReplayCheckpoints &checkpoints = window.comforts().goingBack().checkpoints();
    // A file written a moment ago takes checkpoints all the same.
    QVERIFY(checkpoints.size() > 0);
    writeChapter(*m_test, 1, edited);

    const ReplayCheckpoints::Checkpoint *from = checkpoints.nearestBefore(kLastStop);
    QCOMPARE(from != nullptr, fromCheckpoint);
    // It holds no line of the edit, not even among the lines read ahead.
    if (from)
        QVERIFY(from->place.position.lineNumber < editedLine);
    for (size_t i = expected.size(); i-- > 0;) {
        const ReadingStop &target = expected[i].stop;
        if (target.line < editedLine)
            break;
        // An edited message is no longer the one the reader read there.
        if (target.line == editedLine) {
            QVERIFY(!goBackTo(window, target.line));
            continue;
        }
        QVERIFY2(goBackTo(window, target.line), qPrintable(QString::number(target.line)));
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, target.line);
        QCOMPARE(window.engine().lastStop().lines, target.lines);
        QCOMPARE(grabOf(window), expected[i].grab);
        StoryDriver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter).run([](const ReadingStop &stop) {
            return stop.line < kLastStop;
        });
        QCOMPARE(window.engine().lastStop().line, kLastStop);
    }
}

QTEST_MAIN(TestReplayCheckpoints)
#include "tst_replaycheckpoints.moc"
