#include "engine/readingtimers.h"
#include "harness/chapterdryrun.h"
#include "harness/storydriver.h"
#include "os/livechannel.h"
#include "screens/livestory.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/storyfaultwindow.h"
#include "screens/warpedreading.h"
#include "settings/settingsroutines.h"
#include "settings/storystore.h"
#include "support/readerfixture.h"

#include <QDirIterator>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

// The author's live reading: after a save the window is at the stop that
// the storyboard's comparison pairs with the one it was at, and looks
// exactly as a reading warped there from the chapter's start, pixel for
// pixel; a fault keeps the reading where it was until it is fixed; and
// nothing is written to the store on the way.
class TestLiveStory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reload_data();
    void reload();
    void faultSavedThenFixed();
    void saveByRename();
    void faultInTheNextChapter();
    void chapterThatWillNotOpen_data();
    void chapterThatWillNotOpen();
    void requestWhileTyping_data();
    void requestWhileTyping();
    void saveWhileHeldUpWaitsForTheNextStop();
    void questionAfterAnOvertakenMessage();
    void editorLineAtTheChapterEnd();
    void faultWindowAtTheZoom();
    void reloadKeyAndEditorRequests();
    void pictureSavedReplaysFromTheStart();

private:
    // Opens the reading window on chapter 1 and reads to the stop at line,
    // with a replay checkpoint every so many lines.
    void readTo(int line, int checkpointSpacing = ReplayCheckpoints::kFirstSpacing);
    // The window of a reading warped to line from the chapter's start, in
    // a program of its own over the same story.
    QImage warpedGrab(int line, int16_t chapter = 1);
    QByteArray storeContent() const;

    TestProgram *m_test { nullptr };
    ChapterDryRunner m_dryRuns;
    LiveStory *m_live { nullptr };
    ReadingWindow *m_window { nullptr };
};

namespace {

const QStringList kChapter { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "0,1", "8,1,ミレイユ,三つ目" };

} // namespace

void TestLiveStory::initTestCase()
{
    FormWindow::installKeyPreview();
}

void TestLiveStory::init()
{
    m_test = new TestProgram;
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkBlue);
    for (int chapter = 0; chapter <= 5; ++chapter)
        writeChapter(*m_test, chapter, {});
    writeChapter(*m_test, 1, kChapter);
    m_dryRuns.forget();
    m_live = new LiveStory(m_test->program, m_dryRuns);
    m_test->program.live = m_live;
}

void TestLiveStory::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_live;
    m_live = nullptr;
    delete m_test;
    m_test = nullptr;
}

void TestLiveStory::readTo(int line, int checkpointSpacing)
{
    resetSettings(m_test->settings());
    m_test->settings().currentChapter = 1;
    m_test->useStageMaskColor();
    m_window = new ReadingWindow(m_test->program);
    m_window->comforts().goingBack().checkpoints().setBounds(checkpointSpacing, ReplayCheckpoints::kMostKept);
    m_window->load();
    m_window->show();
    StoryDriver(m_window->engine(), m_test->timers, StoryDriver::Scope::OneChapter)
        .run([line](const ReadingStop &stop) { return stop.line < line; });
    QCOMPARE(m_window->engine().lastStop().line, line);
}

QImage TestLiveStory::warpedGrab(int line, int16_t chapter)
{
    HeadlessProgram fresh(m_test->storyPath());
    ReadingWindow window(fresh.program);
    startWarpedReading(window, fresh.program, WarpPoint { chapter, line });
    if (window.engine().lastStop().line != line)
        return {};
    return grabOf(window);
}

QByteArray TestLiveStory::storeContent() const
{
    QFile store(m_test->store->filePath());
    return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray("(none)");
}

void TestLiveStory::reload_data()
{
    QTest::addColumn<int>("from"); // the stop read to before the save
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<int>("to"); // the stop the reading is at after it

    QTest::newRow("message edited") << 3
                                    << QStringList { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目です", "0,1",
                                           "8,1,ミレイユ,三つ目" }
                                    << 3;
    QTest::newRow("lines inserted before it")
        << 3 << QStringList { "3,1", "8,3,ソラ,新しい", "", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "0,1" } << 5;
    QTest::newRow("moved and edited") << 5
                                      << QStringList { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目",
                                             "8,2,ソラ,挟んだ", "8,1,ミレイユ,三つ目だ" }
                                      << 5;
    QTest::newRow("its stop removed") << 3 << QStringList { "3,1", "8,1,ミレイユ,一つ目", "0,1", "8,1,ミレイユ,三つ目" }
                                      << 2;
    QTest::newRow("at a pause") << 4 << QStringList { "3,1", "8,1,ミレイユ,一つ目", "0,1", "8,2,ソラ,二つ目" } << 3;
}

void TestLiveStory::reload()
{
    QFETCH(int, from);
    QFETCH(QStringList, saved);
    QFETCH(int, to);

    readTo(from);
    const QByteArray store = storeContent();
    writeChapter(*m_test, 1, saved);
    QVERIFY(m_live->reload());
    QCOMPARE(m_window->engine().lastStop().line, to);
    QCOMPARE(storeContent(), store);
    const QImage expected = warpedGrab(to);
    QVERIFY(!expected.isNull());
    QVERIFY(grabOf(*m_window) == expected);
    QVERIFY(m_test->errors.errors.empty());
}

// A fault leaves the reading as it was, says where it is in the checker's
// words, and once fixed the reading goes on from the same stop. A picture
// changed meanwhile shows at once.
void TestLiveStory::faultSavedThenFixed()
{
    readTo(3);
    const QImage before = grabOf(*m_window);
    writeChapter(*m_test, 1, { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "3,abc" });
    QVERIFY(!m_live->reload());
    QVERIFY(m_live->faultWindow().isVisible());
    QVERIFY2(m_live->faultWindow().text().startsWith(
                 "dat/r01:4: error: Type mismatch: \"abc\" is not a number\n    3,abc\n"),
        qPrintable(m_live->faultWindow().text()));
    QVERIFY(grabOf(*m_window) == before);
    QCOMPARE(m_window->engine().lastStop().line, 3);
    QVERIFY(m_test->errors.errors.empty());

    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkRed);
    writeChapter(*m_test, 1, kChapter);
    QVERIFY(m_live->reload());
    QVERIFY(!m_live->faultWindow().isVisible());
    QCOMPARE(m_window->engine().lastStop().line, 3);
    const QImage after = grabOf(*m_window);
    QVERIFY(after != before);
    QVERIFY(after == warpedGrab(3));
}

// A fault saved into a chapter not yet read ends nothing when the reading
// gets there: the reading waits for the fix, then starts that chapter.
void TestLiveStory::faultInTheNextChapter()
{
    m_test->program.services.errors = &m_live->faultReporter();
    readTo(5);
    writeChapter(*m_test, 2, { "3,1", "3,abc", "8,1,ミレイユ,二章" });
    m_window->engine().continueReading();
    m_test->timers.timer(readingtimers::kNextChapter).fire();
    QVERIFY(m_live->faultWindow().isVisible());
    QVERIFY2(m_live->faultWindow().text().startsWith("dat/r02:2: error: Type mismatch"),
        qPrintable(m_live->faultWindow().text()));
    QVERIFY(!m_test->programEnded);

    writeChapter(*m_test, 2, { "3,1", "8,1,ミレイユ,二章" });
    QVERIFY(m_live->reload());
    QVERIFY(!m_live->faultWindow().isVisible());
    QCOMPARE(m_window->engine().lastStop().chapter, 2);
    QCOMPARE(m_window->engine().lastStop().line, 2);
    QVERIFY(grabOf(*m_window) == warpedGrab(2, 2));
}

void TestLiveStory::chapterThatWillNotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");

    // The report, then a blank line before what the window adds.
    QTest::newRow("removed") << "removed"
                             << "dat/r01: error: File not found: dat/r01\n\n";
    QTest::newRow("a folder") << "folder"
                              << "dat/r01: error: File not found: dat/r01\n\n";
    QTest::newRow("a named pipe") << "pipe"
                                  << "dat/r01: error: File not found: dat/r01 is not a regular file\n\n";
    // Not a fault, but nowhere to go back to either.
    QTest::newRow("emptied") << "emptied"
                             << "dat/r01: the chapter being read has no message or pause left to stop at.\n";
}

// A chapter file that cannot be opened is named as the checker names it:
// by its file, with no line, since none was read. One saved empty says
// that the reading has no stop left in it.
void TestLiveStory::chapterThatWillNotOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, report);

    readTo(3);
    const QString chapter = m_test->storyPath() + QStringLiteral("/dat/r01");
    QVERIFY(QFile::remove(chapter));
    if (kind == QLatin1String("emptied"))
        writeChapter(*m_test, 1, {});
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(chapter));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(chapter).constData(), 0600), 0);
    QVERIFY(!m_live->reload());
    QVERIFY(m_live->faultWindow().isVisible());
    QVERIFY2(m_live->faultWindow().text().startsWith(report), qPrintable(m_live->faultWindow().text()));
    QCOMPARE(m_window->engine().lastStop().line, 3);
}

void TestLiveStory::requestWhileTyping_data()
{
    QTest::addColumn<bool>("save"); // else the editor asks for the first message's line
    QTest::addColumn<int>("to");

    QTest::newRow("a save") << true << 4;
    QTest::newRow("the editor's line") << false << 2;
}

// A save, or a line asked for by the editor, while a message is still
// being typed goes there at once: the window is the warped reading's, with
// nothing of the message that was typing left on it.
void TestLiveStory::requestWhileTyping()
{
    QFETCH(bool, save);
    QFETCH(int, to);

    // The message typing is longer than either it is replaced with, so
    // that what was still to type of it would show past their ends.
    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    writeChapter(
        *m_test, 1, { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目の長い言葉です", "0,1", "8,1,ミレイユ,三つ目" });
    QTRY_VERIFY(!reloads.isEmpty()); // seen before the reading starts
    readTo(2);
    // A line inserted before the message being typed, and its words edited.
    const QStringList saved { "3,1", "", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目の言葉", "0,1", "8,1,ミレイユ,三つ目" };
    int yields = 0;
    bool asked = false;
    // The advance yields once after clearing the message area, once after
    // the speaker, then after each character typed.
    m_test->onDoEvents = [&] {
        if (++yields != 4 || asked)
            return;
        asked = true;
        QCOMPARE(m_window->engine().state(), ReadingEngine::State::Running);
        if (save) {
            writeChapter(*m_test, 1, saved);
            QVERIFY(m_live->reload());
        } else {
            QVERIFY(m_live->warpTo(QStringLiteral("dat/r01:2")));
        }
    };
    m_window->engine().continueReading();
    m_test->onDoEvents = nullptr;
    QVERIFY(asked);
    QCOMPARE(m_window->engine().state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(m_window->engine().lastStop().line, to);
    QVERIFY(grabOf(*m_window) == warpedGrab(to));
    QVERIFY(m_test->errors.errors.empty());

    // Reading goes on from there as it would have.
    m_window->engine().continueReading();
    QCOMPARE(m_window->engine().lastStop().line, to + 1);
}

// A save while a dialog holds the reading up (the hero's name asked) is
// carried out at the next stop, once the dialog has been answered.
void TestLiveStory::saveWhileHeldUpWaitsForTheNextStop()
{
    writeChapter(*m_test, 1, { "3,1", "8,1,ミレイユ,一つ目", "C", "8,2,ソラ,二つ目", "8,1,ミレイユ,三つ目" });
    readTo(2);
    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    m_test->modal.handler = [&](FormWindow &) {
        writeChapter(
            *m_test, 1, { "3,1", "8,1,ミレイユ,一つ目", "C", "", "8,2,ソラ,二つ目です", "8,1,ミレイユ,三つ目" });
        // The save is seen while the question is open, and moves nothing.
        QTRY_VERIFY(!reloads.isEmpty());
        QCOMPARE(reloads.first().first().toBool(), false);
    };
    m_window->engine().continueReading();
    QCOMPARE(reloads.size(), 1);
    QTRY_COMPARE(reloads.size(), 2);
    QVERIFY(reloads.last().first().toBool());
    QCOMPARE(m_window->engine().lastStop().line, 5);
    QVERIFY(grabOf(*m_window) == warpedGrab(5));
}

// Read on at once after a line asked for while a message typed (the
// reader's Enter taken in the same round of window messages), the reading
// comes to the hero's name question: a save then waits for the next stop,
// as at any question.
void TestLiveStory::questionAfterAnOvertakenMessage()
{
    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    writeChapter(
        *m_test, 1, { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目の長い言葉です", "C", "8,1,ミレイユ,三つ目" });
    QTRY_VERIFY(!reloads.isEmpty()); // seen before the reading starts
    readTo(2);
    int yields = 0;
    m_test->onDoEvents = [&] {
        if (++yields != 4)
            return;
        QVERIFY(m_live->warpTo(QStringLiteral("dat/r01:3")));
        m_window->engine().continueReading();
    };
    bool asked = false;
    m_test->modal.handler = [&](FormWindow &) {
        if (std::exchange(asked, true))
            return;
        writeChapter(*m_test, 1,
            { "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目の長い言葉です", "C", "", "8,1,ミレイユ,三つ目" });
        QVERIFY(!m_live->reload());
    };
    m_window->engine().continueReading();
    m_test->onDoEvents = nullptr;
    QVERIFY(asked);
    QCOMPARE(m_window->engine().lastStop().line, 5);
    QTRY_VERIFY(reloads.size() >= 2 && reloads.last().first().toBool());
    QCOMPARE(m_window->engine().lastStop().line, 6);
    QVERIFY(grabOf(*m_window) == warpedGrab(6));
}

// The editor's line asked for while the reading waits to open the next
// chapter: the chapter is read from that line on, and the next opens only
// once it has been read to its end again.
void TestLiveStory::editorLineAtTheChapterEnd()
{
    readTo(5);
    m_window->engine().continueReading();
    QCOMPARE(m_window->engine().state(), ReadingEngine::State::BetweenChapters);
    QVERIFY(m_live->warpTo(QStringLiteral("dat/r01:3")));
    QCOMPARE(m_window->engine().lastStop().line, 3);
    QVERIFY(!m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
    QVERIFY(grabOf(*m_window) == warpedGrab(3));
    StoryDriver(m_window->engine(), m_test->timers, StoryDriver::Scope::OneChapter).readOn();
    QCOMPARE(m_window->engine().lastStop().kind, ReadingStop::Kind::ChapterEnd);
    QCOMPARE(m_test->settings().currentChapter, 2);
}

// Under --zoom the fault window is as much larger as every other window,
// its text drawn at the larger size.
void TestLiveStory::faultWindowAtTheZoom()
{
    const StoryFaultWindow plain(1);
    m_test->program.windowedZoom = 2;
    LiveStory zoomed(m_test->program, m_dryRuns);
    const StoryFaultWindow &window = zoomed.faultWindow();
    QCOMPARE(window.size(), plain.size() * 2);
    const QFont plainFont = plain.findChild<QPlainTextEdit *>(QStringLiteral("faultText"))->font();
    const QFont font = window.findChild<QPlainTextEdit *>(QStringLiteral("faultText"))->font();
    QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(plainFont).pixelSize() * 2);
}

// An editor that writes a new file and renames it over the chapter.
void TestLiveStory::saveByRename()
{
    readTo(3);
    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    QSaveFile file(m_test->storyPath() + QStringLiteral("/dat/r01"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(scenarioBytes({ "3,1", "", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "0,1" }));
    QVERIFY(file.commit());
    QTRY_VERIFY(!reloads.isEmpty());
    QCOMPARE(reloads.front().front().toBool(), true);
    QCOMPARE(m_window->engine().lastStop().line, 4);
    QVERIFY(grabOf(*m_window) == warpedGrab(4));

    // The new file is watched in its turn.
    reloads.clear();
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(scenarioBytes({ "3,1", "8,2,ソラ,二つ目", "0,1" }));
    QVERIFY(file.commit());
    QTRY_VERIFY(!reloads.isEmpty());
    QCOMPARE(m_window->engine().lastStop().line, 2);
}

// F5 reloads by hand; the editor's "show in reader" moves the reading.
void TestLiveStory::reloadKeyAndEditorRequests()
{
    readTo(2);
    writeChapter(*m_test, 1, { "", "3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "0,1", "8,1,ミレイユ,三つ目" });
    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    m_window->activateWindow();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_F5);
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(m_window->engine().lastStop().line, 3);

    const QByteArray store = storeContent();
    QVERIFY(m_live->listen());
    QLocalSocket editor;
    editor.connectToServer(liveChannelNameFor(m_test->storyPath()));
    QVERIFY(editor.waitForConnected(1000));
    const auto ask = [&editor](const char *place) {
        editor.write(livechannel::warpRequest(QString::fromLatin1(place)));
        QTRY_VERIFY(editor.canReadLine());
    };
    ask("dat/r01:6");
    QCOMPARE(editor.readLine(), QByteArray("ok\n"));
    QCOMPARE(m_window->engine().lastStop().line, 6);
    QVERIFY(grabOf(*m_window) == warpedGrab(6));
    // A line the chapter does not have: the editor is told why nothing
    // moved.
    ask("dat/r01:7");
    QCOMPARE(editor.readLine(), QByteArray("refused dat/r01 has only 6 lines\n"));
    QCOMPARE(m_window->engine().lastStop().line, 6);
    QCOMPARE(storeContent(), store);

    // With no reading window (the title menu), the editor hears what to do.
    m_live->detach(*m_window);
    ask("dat/r01:3");
    QVERIFY(editor.readLine().startsWith("refused the reader is not reading the story: start a reading (New or Load)"));
}

QTEST_MAIN(TestLiveStory)
// F5 with nothing changed replays from the checkpoints, which hold the
// pictures drawn before them; once a picture is saved, the reload must read
// it again from the chapter's start.
void TestLiveStory::pictureSavedReplaysFromTheStart()
{
    // Dated back before the files are watched, which would take it for a
    // save.
    delete m_live;
    dateStoryBack(*m_test);
    m_live = new LiveStory(m_test->program, m_dryRuns);
    m_test->program.live = m_live;
    readTo(5, 1);
    const ReplayCheckpoints &checkpoints = m_window->comforts().goingBack().checkpoints();
    QVERIFY(checkpoints.nearestBefore(5) != nullptr);
    QVERIFY(m_live->reload());
    QCOMPARE(m_window->engine().lastStop().line, 5);
    QCOMPARE(grabOf(*m_window), warpedGrab(5));

    QSignalSpy reloads(m_live, &LiveStory::reloadDone);
    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkRed);
    QTRY_VERIFY(!reloads.isEmpty());
    QVERIFY(reloads.first().first().toBool());
    QCOMPARE(m_window->engine().lastStop().line, 5);
    const QImage shown = grabOf(*m_window);
    QCOMPARE(shown.pixelColor(300, 200), QColor(Qt::darkRed));
    QCOMPARE(shown, warpedGrab(5));
}

#include "tst_livestory.moc"
