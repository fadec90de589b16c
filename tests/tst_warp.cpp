// Reading a story of the author's choosing: the FILE:LINE a warp names, the
// reading it starts (the window exactly as a reading from the chapter's
// start shows it there, and nothing heard on the way), and the store each
// story folder keeps its progress in.

#include "engine/texthistory.h"
#include "engine/warppoint.h"
#include "harness/storydriver.h"
#include "screens/heronamedialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/warpedreading.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "settings/storystore.h"
#include "support/readerfixture.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QStringList kChapter {
    QStringLiteral("3,1"),
    QStringLiteral("B,1,2"),
    QStringLiteral("5,1"),
    QStringLiteral("2,door.wav"),
    QStringLiteral("8,1,＠,最初の言葉。"),
    QStringLiteral("D"),
    QStringLiteral("0,2"),
    QStringLiteral("E"),
    QStringLiteral("6,-2"),
    QStringLiteral("8,2,カイル,短い行。,二行目"),
    QStringLiteral("4,-1"),
    QStringLiteral("8,3,,イベントの上。"),
};

} // namespace

class TestWarp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void warpLooksLikeReadingThere();
    void warpToALineThatDoesNotStopReadsOnToTheNextStop();
    void messagesOnTheWayLeaveWhatAReadingLeaves_data();
    void messagesOnTheWayLeaveWhatAReadingLeaves();
    void messageOnTheWayFaultsAtItsLine();
    void warpedReadingGoesBackAsAnyOther_data();
    void warpedReadingGoesBackAsAnyOther();
    void clipboardGetsTheMessageTheWarpLandsOn();
    void warpToTheNameQuestionAsksIt();
    void storeOfEachStory();

private:
    std::unique_ptr<TestProgram> m_test;
    QTemporaryDir m_config;
};

void TestWarp::initTestCase()
{
    // Store paths are worked out under a configuration folder of the test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestWarp::init()
{
    m_test = std::make_unique<TestProgram>();
    writeChapter(*m_test, 1, kChapter);
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
    writePicture(*m_test, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 120, 40));
    writePicture(*m_test, QStringLiteral("img/ed01"), QSize(200, 400), QColor(255, 0, 128));
    writePicture(*m_test, QStringLiteral("img/ed02"), QSize(200, 400), QColor(20, 160, 60));
}

void TestWarp::cleanup()
{
    m_test.reset();
}

void TestWarp::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chapter"); // -1 when the text is refused
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("chapterFile"); // what stands at dat/r04: nothing, "pipe" or "folder"

    QTest::newRow("a line of a chapter") << "dat/r01:5" << 1 << 5 << QString() << QString();
    QTest::newRow("the last line") << "dat/r01:12" << 1 << 12 << QString() << QString();
    QTest::newRow("letter case as the reader ignores it") << "DAT/R01:3" << 1 << 3 << QString() << QString();
    QTest::newRow("past the end") << "dat/r01:13" << -1 << 0 << "dat/r01 has only 12 lines" << QString();
    QTest::newRow("line 0") << "dat/r01:0" << -1 << 0 << "lines are counted from 1" << QString();
    QTest::newRow("no line") << "dat/r01" << -1 << 0 << "give FILE:LINE, as dat/r02:120" << QString();
    QTest::newRow("a line that is no number")
        << "dat/r01:x" << -1 << 0 << "give FILE:LINE, as dat/r02:120" << QString();
    QTest::newRow("a picture") << "img/back01:1" << -1 << 0 << "img/back01 is not a chapter (dat/r00 to dat/r05)"
                               << QString();
    QTest::newRow("a chapter past the epilogue")
        << "dat/r06:1" << -1 << 0 << "dat/r06 is not a chapter (dat/r00 to dat/r05)" << QString();
    QTest::newRow("a chapter not written")
        << "dat/r04:1" << -1 << 0 << "dat/r04 cannot be opened: File not found: dat/r04" << QString();
    // The reason is given, as the checker gives it.
    QTest::newRow("a named pipe") << "dat/r04:1" << -1 << 0
                                  << "dat/r04 cannot be opened: File not found: dat/r04 is not a regular file"
                                  << "pipe";
    QTest::newRow("a folder") << "dat/r04:1" << -1 << 0 << "dat/r04 cannot be opened: File not found: dat/r04"
                              << "folder";
}

void TestWarp::parse()
{
    QFETCH(QString, text);
    QFETCH(int, chapter);
    QFETCH(int, line);
    QFETCH(QString, problem);
    QFETCH(QString, chapterFile);

    const QString chapterPath = m_test->storyDir.filePath(QStringLiteral("dat/r04"));
    if (chapterFile == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(chapterPath).constData(), 0600), 0);
    else if (chapterFile == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(chapterPath));
    QString why;
    const std::optional<WarpPoint> point = WarpPoint::parse(text, m_test->storyPath(), &why);
    if (chapter < 0) {
        QVERIFY(!point);
        QCOMPARE(why, problem);
        return;
    }
    QVERIFY2(point, qPrintable(why));
    QCOMPARE(int(point->chapter), chapter);
    QCOMPARE(point->line, line);
}

// Every stop of a reading from the chapter's start, reached by a warp to its
// line as the reader's --warp starts it, shows the same window pixel for
// pixel, and the sound on the way is not heard.
void TestWarp::warpLooksLikeReadingThere()
{
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->useStageMaskColor();
    const std::vector<GrabbedStop> stops = readChapterGrabbingStops(*m_test);
    QList<int> lines;
    for (const GrabbedStop &reached : stops)
        lines << reached.stop.line;
    QCOMPARE(lines, (QList<int> { 5, 7, 10, 12 }));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_test->program.transparentDrawing.maskColor = 0;
        m_test->settings().currentChapter = 0;
        const size_t heard = m_test->sound.played.size();
        ReadingWindow window(m_test->program);
        startWarpedReading(window, m_test->program, WarpPoint { 1, lines[i] });
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, lines[i]);
        QVERIFY2(grabOf(window) == stops[size_t(i)].grab, qPrintable(QStringLiteral("line %1").arg(lines[i])));
        QCOMPARE(m_test->sound.played.size(), heard);
        QVERIFY(m_test->messageBoxes.isEmpty());
    }
}

// A point that is no stop is passed in sight: reading goes on from it at
// once, drawing as it goes, and the next stop looks as a reading from the
// chapter's start shows it.
void TestWarp::warpToALineThatDoesNotStopReadsOnToTheNextStop()
{
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->useStageMaskColor();
    const std::vector<GrabbedStop> stops = readChapterGrabbingStops(*m_test);
    QCOMPARE(int(stops.size()), 4);

    // A character placed, and a transparent event picture, just before a stop.
    const std::pair<int, size_t> points[] { { 9, 2 }, { 11, 3 } };
    for (const auto &[line, stop] : points) {
        m_test->program.transparentDrawing.maskColor = 0;
        m_test->settings().currentChapter = 0;
        ReadingWindow window(m_test->program);
        startWarpedReading(window, m_test->program, WarpPoint { 1, line });
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(window.engine().lastStop().line, stops[stop].stop.line);
        QVERIFY2(grabOf(window) == stops[stop].grab, qPrintable(QStringLiteral("line %1").arg(line)));
    }
}

void TestWarp::messagesOnTheWayLeaveWhatAReadingLeaves_data()
{
    QTest::addColumn<QStringList>("chapter");
    const QString longLine = QStringLiteral("読み過ごす長い一行目です。とても長い行です。");
    QTest::newRow("messages read past, typed over by shorter ones") << QStringList { QStringLiteral("3,1"),
        QStringLiteral("9,1,カイル,") + longLine + QStringLiteral(",二行目も長いです。,三行目"),
        QStringLiteral("9,2,＠,短い。"), QStringLiteral("0,1"), QStringLiteral("9,3,,次の言葉。"),
        QStringLiteral("8,1,,待つ言葉。") };
    // The clear-screen command blanks the text and leaves the balloon.
    QTest::newRow("a clear after a message read past") << QStringList { QStringLiteral("3,1"),
        QStringLiteral("9,3,カイル,消える言葉。"), QStringLiteral("A"), QStringLiteral("0,1"),
        QStringLiteral("9,2,＠,") + longLine, QStringLiteral("A"), QStringLiteral("8,1,,待つ言葉。") };
    QStringList run { QStringLiteral("3,1") };
    for (int i = 0; i < 150; ++i)
        run << QStringLiteral("9,%1,話者%2,%3").arg(i % 3 + 1).arg(i).arg(longLine.left(i % 23 + 1));
    run << QStringLiteral("0,1") << QStringLiteral("8,2,,最後。");
    QTest::newRow("a long run of messages without a stop") << run;
}

// What the message area shows where a warp lands (the lines as typed over
// one another, the speaker, the balloon, the last message as written) is
// what a reading from the chapter's start shows there.
void TestWarp::messagesOnTheWayLeaveWhatAReadingLeaves()
{
    QFETCH(QStringList, chapter);
    writeChapter(*m_test, 1, chapter);
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->useStageMaskColor();
    const std::vector<GrabbedStop> stops = readChapterGrabbingStops(*m_test);
    QCOMPARE(int(stops.size()), 2);
    for (const GrabbedStop &reached : stops) {
        m_test->program.transparentDrawing.maskColor = 0;
        m_test->settings().currentChapter = 0;
        ReadingWindow window(m_test->program);
        startWarpedReading(window, m_test->program, WarpPoint { 1, reached.stop.line });
        QVERIFY(m_test->errors.errors.empty());
        const ReadingStop &landed = window.engine().lastStop();
        const QString where = QStringLiteral("line %1").arg(reached.stop.line);
        QCOMPARE(landed.line, reached.stop.line);
        QCOMPARE(landed.lines, reached.stop.lines);
        QCOMPARE(landed.writtenLines, reached.stop.writtenLines);
        QCOMPARE(landed.speaker, reached.stop.speaker);
        QCOMPARE(landed.balloonSlot, reached.stop.balloonSlot);
        QVERIFY2(grabOf(window) == reached.grab, qPrintable(where));
    }
}

// A message too long for the 16-bit cells faults when it is typed, also on
// the way to a line: at its own line, as in a reading.
void TestWarp::messageOnTheWayFaultsAtItsLine()
{
    const QString tooLong(2100, QChar(u'長'));
    writeChapter(*m_test, 1,
        { QStringLiteral("3,1"), QStringLiteral("8,1,,待つ。"), QStringLiteral("9,1,,") + tooLong,
            QStringLiteral("0,1"), QStringLiteral("8,1,,その先。") });
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    readChapterGrabbingStops(*m_test);
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const RuntimeError read = m_test->errors.errors.front();
    QCOMPARE(read.location().lineNumber, 3);

    m_test->errors.errors.clear();
    m_test->settings().currentChapter = 0;
    ReadingWindow window(m_test->program);
    startWarpedReading(window, m_test->program, WarpPoint { 1, 5 });
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    QCOMPARE(m_test->errors.errors.front().report(), read.report());
}

void TestWarp::warpedReadingGoesBackAsAnyOther_data()
{
    QTest::addColumn<int>("stop"); // of the reading from the chapter's start: lines 5, 7, 10, 12
    QTest::newRow("the message the warp landed on") << 0;
    QTest::newRow("a message read since") << 2;
}

// The chapter of a warp was opened out of sight, in the fast-forward; its
// start is kept all the same, and the history holds the message the warp
// landed on, so that going back works as in any reading.
void TestWarp::warpedReadingGoesBackAsAnyOther()
{
    QFETCH(int, stop);
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->useStageMaskColor();
    const std::vector<GrabbedStop> stops = readChapterGrabbingStops(*m_test);
    QCOMPARE(int(stops.size()), 4);

    m_test->program.transparentDrawing.maskColor = 0;
    ReadingWindow window(m_test->program);
    startWarpedReading(window, m_test->program, WarpPoint { 1, 5 });
    StoryDriver driver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter);
    while (window.engine().lastStop().line < 12 && driver.goOn()) { }
    QCOMPARE(window.engine().lastStop().line, 12);

    const TextHistory &history = window.comforts().historyPanel().history();
    const int line = stops[size_t(stop)].stop.line;
    size_t index = history.entries().size();
    for (size_t i = 0; i < history.entries().size(); ++i) {
        if (history.canGoBackTo(i) && history.entries()[i].stopLine == line)
            index = i;
    }
    QVERIFY2(index < history.entries().size(), "the history holds no message to go back to");
    QVERIFY(window.comforts().goingBack().goBackTo(index));
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(window.engine().lastStop().line, line);
    QVERIFY(grabOf(window) == stops[size_t(stop)].grab);
}

// With --clipboard every message shown goes to the clipboard, the one a
// warp lands on first of all.
void TestWarp::clipboardGetsTheMessageTheWarpLandsOn()
{
    m_test->program.messagesToClipboard = true;
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    ReadingWindow window(m_test->program);
    startWarpedReading(window, m_test->program, WarpPoint { 1, 10 });
    QCOMPARE(window.engine().lastStop().line, 10);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("カイル\n短い行。\n二行目"));
}

// The line a warp starts at is carried out as a reading carries it out: a
// name question there is asked, and the message after it has the answer.
void TestWarp::warpToTheNameQuestionAsksIt()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,,前。"), QStringLiteral("C"), QStringLiteral("8,1,ミナ,＠さん。") });
    QStringList shown;
    m_test->modal.handler = [&shown](FormWindow &window) {
        shown << QString::fromLatin1(window.metaObject()->className());
        if (auto *name = qobject_cast<HeroNameDialog *>(&window)) {
            name->nameEdit().setText(QStringLiteral("ken"));
            name->okClicked();
        }
    };
    ReadingWindow window(m_test->program);
    startWarpedReading(window, m_test->program, WarpPoint { 1, 2 });
    QCOMPARE(shown, QStringList { QStringLiteral("HeroNameDialog") });
    QCOMPARE(window.engine().lastStop().line, 3);
    QCOMPARE(window.engine().lastStop().lines, QStringList { QStringLiteral("kenさん。") });
    QVERIFY(m_test->errors.errors.empty());

    // Past the question, a warp passes it with the name as stored (in the
    // reader's own warp, a store of its own, without one).
    shown.clear();
    writeHeroName(*m_test->store, QStringLiteral("ミナ"));
    resetSettings(m_test->settings());
    ReadingWindow past(m_test->program);
    startWarpedReading(past, m_test->program, WarpPoint { 1, 3 });
    QVERIFY(shown.isEmpty());
    QCOMPARE(past.engine().lastStop().lines, QStringList { QStringLiteral("ミナさん。") });
}

void TestWarp::storeOfEachStory()
{
    QTemporaryDir program;
    QTemporaryDir story;
    QTemporaryDir otherStory;
    const QString linkToProgram = story.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(program.path(), linkToProgram));

    // The story beside the program keeps the store of every earlier version.
    QCOMPARE(storeFilePathFor(program.path(), program.path()), SettingsStore::defaultFilePath());
    QCOMPARE(storeFilePathFor(linkToProgram, program.path()), SettingsStore::defaultFilePath());
    QCOMPARE(storeFilePathFor(program.path() + QStringLiteral("/."), program.path()), SettingsStore::defaultFilePath());
    QVERIFY(SettingsStore::defaultFilePath().startsWith(m_config.path()));

    const QString own = storeFilePathFor(story.path(), program.path());
    const QString other = storeFilePathFor(otherStory.path(), program.path());
    const QRegularExpression form(
        QStringLiteral("^%1/mirvane/stories/[0-9a-f]{16}\\.ini$").arg(QRegularExpression::escape(m_config.path())));
    QVERIFY2(form.match(own).hasMatch(), qPrintable(own));
    QVERIFY(own != other);
    // The same folder named another way is the same story.
    QCOMPARE(storeFilePathFor(story.path() + QStringLiteral("/./"), program.path()), own);

    // A reading of one story leaves the other's progress alone.
    SettingsStore ownStore(own);
    SettingsStore bundledStore(storeFilePathFor(program.path(), program.path()));
    QVERIFY(ownStore.write(settingskeys::kChapterNo, QStringLiteral("3")));
    QCOMPARE(readProgress(bundledStore), int16_t(0));
    QCOMPARE(readProgress(ownStore), int16_t(3));
}

QTEST_MAIN(TestWarp)
#include "tst_warp.moc"
