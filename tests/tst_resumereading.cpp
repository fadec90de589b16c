// What the reader remembers between sessions: the messages read, which Ctrl
// skips and nothing else, and the place where a chapter was left, which End
// goes back to. Each session is a program of its own over the same store,
// as a start of the program after the last one ended.

#include "engine/readingtimers.h"
#include "engine/texthistory.h"
#include "forms/accessibility.h"
#include "forms/surfaceview.h"
#include "harness/storydriver.h"
#include "screens/heronamedialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "settings/readmarks.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "support/readerfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// A chapter that a reader leaves at its fourth waiting message (line 8):
// pictures change, a pause and a message read past lie before that place, so
// that landing there exactly takes the whole chapter up to it.
const QStringList kChapter {
    QStringLiteral("3,1"), // 1
    QStringLiteral("8,1,カイル,一つ目。"), // 2
    QStringLiteral("8,2,,二つ目。"), // 3
    QStringLiteral("0,1"), // 4
    QStringLiteral("4,-1"), // 5
    QStringLiteral("8,3,＠,三つ目。"), // 6
    QStringLiteral("9,1,,通り過ぎる言葉。"), // 7
    QStringLiteral("8,1,カイル,四つ目。,二行目"), // 8: where the first session ends
    QStringLiteral("3,2"), // 9
    QStringLiteral("8,2,,五つ目。"), // 10: the first unread message
    QStringLiteral("8,1,カイル,六つ目。"), // 11
};
constexpr int kLeftAt = 8;
constexpr int kFirstUnread = 10;

bool isStopAtLine(const ReadingStop &stop, int line)
{
    return stop.kind == ReadingStop::Kind::Message && stop.line == line;
}

struct HistoryLine {
    QString speaker;
    QStringList lines;
    int stopLine { 0 };
    bool operator==(const HistoryLine &) const = default;
};

QList<HistoryLine> messagesOf(const TextHistory &history)
{
    QList<HistoryLine> messages;
    for (const TextHistory::Entry &entry : history.entries()) {
        if (entry.kind == TextHistory::Entry::Kind::Message)
            messages.push_back({ entry.speaker, entry.lines, entry.stopLine });
    }
    return messages;
}

char *toString(const HistoryLine &line)
{
    return QTest::toString(
        QStringLiteral("%1: %2 (stop %3)").arg(line.speaker, line.lines.join(u'/')).arg(line.stopLine));
}

} // namespace

class TestResumeReading : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlSkipsReadMessagesOnly();
    void controlWithShiftSkipsEverything_data();
    void controlWithShiftSkipsEverything();
    void endLandsWhereTheReaderStopped();
    void editedMessagesAloneAreUnread_data();
    void editedMessagesAloneAreUnread();
    void goingBackAndReplayingKeepTheMarks();
    void programEndingRemembersThePlace();
    void placeIsKeptAsEachMessageShows();
    void endInThePrologueReadsWithTheNameGiven();
    void chapterReadToItsEndOffersNoPlace();

private:
    // A session over the common store, its chapter 1 being kChapter with the
    // lines replaced that edits names.
    std::unique_ptr<TestProgram> makeSession(const QMap<int, QString> &edits = {});
    // Opens chapter 1 in the window and reads up to the stop where until says yes.
    void readUntil(TestProgram &test, ReadingWindow &window, const std::function<bool(const ReadingStop &)> &until);
    // Ctrl held until skipping ends by itself or the reading waits nowhere.
    // Holds Ctrl until skipping ends; returns what the message area told the
    // screen reader as it was pressed.
    QString skipWhileHeld(TestProgram &test, ReadingWindow &window, Qt::KeyboardModifiers modifiers);

    QTemporaryDir m_storeFolder;
    std::unique_ptr<TestProgram> m_session;
    // A reading of the chapter up to the place without closing in between.
    QImage m_referenceAtPlace;
    QList<HistoryLine> m_referenceHistory;
};

void TestResumeReading::initTestCase()
{
    FormWindow::installKeyPreview();
    {
        std::unique_ptr<TestProgram> reference = makeSession();
        ReadingWindow window(reference->program);
        readUntil(*reference, window, [](const ReadingStop &stop) { return isStopAtLine(stop, kLeftAt); });
        m_referenceAtPlace = grabOf(window);
        m_referenceHistory = messagesOf(window.comforts().historyPanel().history());
        QCOMPARE(m_referenceHistory.size(), 5);
        window.unload();
    }
    // The reference reading itself left the chapter at the place; every test
    // starts from a store as a fresh first session leaves it.
    QFile::remove(ReadMarks::filePathFor(m_storeFolder.filePath(QStringLiteral("mirvane.ini"))));
}

void TestResumeReading::init()
{
    // The first session: chapter 1 read up to the fourth message, where the
    // reader closes the window.
    std::unique_ptr<TestProgram> first = makeSession();
    {
        ReadingWindow window(first->program);
        readUntil(*first, window, [](const ReadingStop &stop) { return isStopAtLine(stop, kLeftAt); });
        QVERIFY(window.close());
        QCOMPARE(window.state(), ReadingEngine::State::Closed);
    }
    QVERIFY(first->notices.isEmpty());
    first.reset();
    m_session = makeSession();
}

void TestResumeReading::cleanup()
{
    m_session.reset();
    const QString store = m_storeFolder.filePath(QStringLiteral("mirvane.ini"));
    QFile::remove(ReadMarks::filePathFor(store));
}

std::unique_ptr<TestProgram> TestResumeReading::makeSession(const QMap<int, QString> &edits)
{
    auto test = std::make_unique<TestProgram>();
    test->useStageMaskColor();
    QStringList chapter = kChapter;
    for (auto edit = edits.begin(); edit != edits.end(); ++edit)
        chapter[edit.key() - 1] = edit.value();
    writeChapter(*test, 1, chapter);
    writePicture(*test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
    writePicture(*test, QStringLiteral("img/back02"), QSize(600, 400), QColor(160, 40, 20));
    writePicture(*test, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 120, 40));
    test->store = std::make_unique<SettingsStore>(m_storeFolder.filePath(QStringLiteral("mirvane.ini")));
    test->program.services.store = test->store.get();
    // Chapter 1 read again from the chapter select, the story finished before.
    writeProgress(*test->store, 5);
    resetSettings(test->settings());
    test->settings().typingSpeed = 3;
    test->settings().currentChapter = 1;
    test->settings().replaying = 1;
    test->useReadMarks();
    return test;
}

void TestResumeReading::readUntil(
    TestProgram &test, ReadingWindow &window, const std::function<bool(const ReadingStop &)> &until)
{
    window.load();
    window.show();
    StoryDriver(window.engine(), test.timers, StoryDriver::Scope::OneChapter).run([&](const ReadingStop &stop) {
        return !until(stop);
    });
}

QString TestResumeReading::skipWhileHeld(TestProgram &test, ReadingWindow &window, Qt::KeyboardModifiers modifiers)
{
    ReadingEngine &engine = window.engine();
    QTest::keyPress(window.windowHandle(), Qt::Key_Control, modifiers);
    const QString told = accessibility::liveText(window.messageWindow().textSurface());
    if (!engine.isSkipping() || window.comforts().skipping().mark().isHidden())
        return QStringLiteral("<no skipping>");
    for (int guard = 0; guard < 100 && engine.isSkipping() && test.timers.timer(readingtimers::kSkip).isEnabled();
         ++guard)
        test.timers.timer(readingtimers::kSkip).fire();
    return told;
}

void TestResumeReading::controlSkipsReadMessagesOnly()
{
    ReadingWindow window(m_session->program);
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
    const QString waiting = window.announcer().lastAnnouncement();
    // The screen reader hears which skip is on before the message, which
    // stays to be read again.
    QCOMPARE(skipWhileHeld(*m_session, window, Qt::NoModifier), QStringLiteral("Skipping read messages\n") + waiting);
    QCOMPARE(window.comforts().skipping().mark().accessibleName(), QStringLiteral("Skipping read messages"));

    // The first unread message stops the skipping and is typed as usual;
    // the screen reader hears why with it.
    ReadingEngine &engine = window.engine();
    QCOMPARE(engine.lastStop().line, kFirstUnread);
    QCOMPARE(window.announcer().lastAnnouncement(), QStringLiteral("五つ目。"));
    QCOMPARE(accessibility::liveText(window.messageWindow().textSurface()),
        QStringLiteral("Skipping stopped at an unread message\n五つ目。"));
    QCOMPARE(engine.state(), ReadingEngine::State::WaitingForReader);
    QVERIFY(!engine.isSkipping());
    QVERIFY(window.comforts().skipping().mark().isHidden());
    QVERIFY(!m_session->timers.timer(readingtimers::kSkip).isEnabled());
    // Ctrl still held does not start again; pressed anew, it goes on over the
    // message now read.
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    QVERIFY(!engine.isSkipping());
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    skipWhileHeld(*m_session, window, Qt::NoModifier);
    QCOMPARE(engine.lastStop().line, 11);
    QVERIFY(!engine.isSkipping());
}

void TestResumeReading::controlWithShiftSkipsEverything_data()
{
    QTest::addColumn<bool>("shiftFirst");
    QTest::newRow("Shift, then Ctrl") << true;
    // Shift pressed while read messages are being skipped still counts
    // before the first unread one.
    QTest::newRow("Ctrl, then Shift") << false;
}

void TestResumeReading::controlWithShiftSkipsEverything()
{
    QFETCH(bool, shiftFirst);
    ReadingWindow window(m_session->program);
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
    ReadingEngine &engine = window.engine();
    if (shiftFirst) {
        QVERIFY(skipWhileHeld(*m_session, window, Qt::ShiftModifier).startsWith("Skipping every message\n"));
    } else {
        QTest::keyPress(window.windowHandle(), Qt::Key_Control);
        while (engine.lastStop().line < kLeftAt && m_session->timers.timer(readingtimers::kSkip).isEnabled())
            m_session->timers.timer(readingtimers::kSkip).fire();
        QCOMPARE(window.comforts().skipping().mark().accessibleName(), QStringLiteral("Skipping read messages"));
        QTest::keyPress(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        for (int guard = 0;
             guard < 100 && engine.isSkipping() && m_session->timers.timer(readingtimers::kSkip).isEnabled(); ++guard)
            m_session->timers.timer(readingtimers::kSkip).fire();
    }
    QCOMPARE(window.comforts().skipping().mark().accessibleName(), QStringLiteral("Skipping every message"));
    QCOMPARE(window.comforts().skipping().mark().text(), QStringLiteral("全スキップ ▶▶"));
    // The unread messages pass too, up to the chapter's end, where the
    // replayed chapter closes the window.
    QCOMPARE(window.state(), ReadingEngine::State::Closed);
    QCOMPARE(m_session->readMarks->count(), size_t(6));
    QVERIFY(m_session->errors.errors.empty());
}

void TestResumeReading::endLandsWhereTheReaderStopped()
{
    m_session->program.messagesToClipboard = true;
    ReadingWindow window(m_session->program);
    QStringList announced;
    window.announcer().announced = [&](const QString &text) { announced << text; };
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
    QLabel &hint = window.comforts().resume().hint();
    QVERIFY(!hint.isHidden());
    QCOMPARE(hint.text(), QStringLiteral("End: 前回の続きへ"));
    QCOMPARE(hint.accessibleName(), hint.text());
    QVERIFY(announced.last().endsWith(QStringLiteral("一つ目。\nEnd: 前回の続きへ")));
    // Told once, with the hint, not first without it.
    QCOMPARE(announced.filter(QStringLiteral("一つ目。")).size(), 1);

    QTest::keyClick(window.windowHandle(), Qt::Key_End);
    ReadingEngine &engine = window.engine();
    QCOMPARE(engine.lastStop().line, kLeftAt);
    QCOMPARE(engine.state(), ReadingEngine::State::WaitingForReader);
    QVERIFY(hint.isHidden());
    QCOMPARE(grabOf(window), m_referenceAtPlace);
    // A program that reads the clipboard hears of the message landed on.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("カイル\n四つ目。\n二行目"));
    QCOMPARE(messagesOf(window.comforts().historyPanel().history()), m_referenceHistory);
    // The history's messages on the way can be gone back to as if read.
    const std::vector<TextHistory::Entry> &entries = window.comforts().historyPanel().history().entries();
    QVERIFY(window.comforts().historyPanel().history().canGoBackTo(2));
    QCOMPARE(entries[2].line, 3);

    // Once there, End does nothing more, and reading goes on from the place.
    QTest::keyClick(window.windowHandle(), Qt::Key_End);
    QCOMPARE(engine.lastStop().line, kLeftAt);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QCOMPARE(engine.lastStop().line, kFirstUnread);
    QVERIFY(m_session->errors.errors.empty());
}

void TestResumeReading::editedMessagesAloneAreUnread_data()
{
    QTest::addColumn<int>("editedLine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("skipStopsAt");
    QTest::addColumn<int>("endLandsAt");

    QTest::newRow("a line's text") << 3 << "8,2,,二つ目を直した。" << 3 << kLeftAt;
    QTest::newRow("the speaker") << 6 << "8,3,ミナ,三つ目。" << 6 << kLeftAt;
    // The balloon moves, the text stays: still read.
    QTest::newRow("the balloon only") << 3 << "8,1,,二つ目。" << kFirstUnread << kLeftAt;
    // A comment line above the place moves it down by one, and the place
    // follows its message.
    QTest::newRow("a line put in before the place") << 5 << "4,-1\r\n;コメント" << kFirstUnread + 1 << kLeftAt + 1;
    // The message where the reader stopped is no longer there: no place.
    QTest::newRow("the place's own message") << kLeftAt << "8,1,カイル,四つ目。,直した" << kLeftAt << 0;
}

void TestResumeReading::editedMessagesAloneAreUnread()
{
    QFETCH(int, editedLine);
    QFETCH(QString, text);
    QFETCH(int, skipStopsAt);
    QFETCH(int, endLandsAt);

    // scenarioBytes joins the lines with CR LF, so a text holding one is two lines.
    m_session = makeSession({ { editedLine, text } });
    {
        ReadingWindow window(m_session->program);
        readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
        QCOMPARE(window.comforts().resume().hint().isHidden(), endLandsAt == 0);
        QTest::keyClick(window.windowHandle(), Qt::Key_End);
        QCOMPARE(window.engine().lastStop().line, endLandsAt == 0 ? 2 : endLandsAt);
        window.unload();
    }
    // That reading has left a new place; the marks are what counts here.
    m_session->readMarks->forgetPlace(1);
    ReadingWindow window(m_session->program);
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
    skipWhileHeld(*m_session, window, Qt::NoModifier);
    QCOMPARE(window.engine().lastStop().line, skipStopsAt);
    QVERIFY(!window.engine().isSkipping());
}

void TestResumeReading::goingBackAndReplayingKeepTheMarks()
{
    ReadMarks &marks = *m_session->readMarks;
    const size_t readBefore = marks.count();
    QCOMPARE(readBefore, size_t(4));
    ReadingWindow window(m_session->program);
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 3); });
    // Going back and End replay the chapter silently: nothing new is marked.
    QVERIFY(window.comforts().goingBack().goBackTo(1));
    QCOMPARE(window.engine().lastStop().line, 2);
    QVERIFY(window.comforts().resume().goOnFromLastTime());
    QCOMPARE(marks.count(), readBefore);
    window.unload();

    // What the file holds a later session reads back the same.
    ReadMarks later(marks.filePath(), m_session->store->lockFilePath());
    later.load();
    QCOMPARE(later.count(), readBefore);
    QVERIFY(later.place(1));
    QCOMPARE(later.place(1)->line, kLeftAt);
}

void TestResumeReading::programEndingRemembersThePlace()
{
    {
        ReadingWindow window(m_session->program);
        readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 6); });
        // The program ends with the window still open: it is destroyed
        // without a close.
    }
    ReadMarks later(m_session->readMarks->filePath(), m_session->store->lockFilePath());
    later.load();
    QVERIFY(later.place(1));
    QCOMPARE(later.place(1)->line, 6);
}

void TestResumeReading::placeIsKeptAsEachMessageShows()
{
    // A program killed, or whose display goes away, closes no window: the
    // file holds the place while the window is still open.
    ReadingWindow window(m_session->program);
    for (const int line : { 2, 6, 10 }) {
        readUntil(*m_session, window, [line](const ReadingStop &stop) { return isStopAtLine(stop, line); });
        ReadMarks onDisk(m_session->readMarks->filePath(), m_session->store->lockFilePath());
        onDisk.load();
        QVERIFY(onDisk.place(1));
        QCOMPARE(onDisk.place(1)->line, line);
    }
}

// A prologue whose name question a new game answers. End at its first
// message, in a later new game, replays the question without asking it: the
// name is the one the reader gave, which the store kept, not the default a
// new game starts with; going back in the history replays it the same way,
// and the prologue's end keeps it in the store.
void TestResumeReading::endInThePrologueReadsWithTheNameGiven()
{
    const QStringList prologue { QStringLiteral("8,0,,0章1。"), QStringLiteral("C"), QStringLiteral("8,0,＠,0章2。"),
        QStringLiteral("8,0,＠,0章3。"), QStringLiteral("8,0,＠,0章4。") };
    const auto newGame = [&] {
        std::unique_ptr<TestProgram> test = makeSession();
        writeChapter(*test, 0, prologue);
        resetSettings(test->settings());
        test->settings().typingSpeed = 3;
        return test;
    };
    QStringList shown;
    const auto answer = [&shown](FormWindow &window) {
        shown << QString::fromLatin1(window.metaObject()->className());
        if (auto *name = qobject_cast<HeroNameDialog *>(&window)) {
            name->nameEdit().setText(QStringLiteral("ken"));
            name->okClicked();
        }
    };
    {
        std::unique_ptr<TestProgram> first = newGame();
        first->modal.handler = answer;
        ReadingWindow window(first->program);
        readUntil(*first, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 4); });
        QCOMPARE(first->store->read(settingskeys::kCharaName, QString()), QStringLiteral("ken"));
        QVERIFY(window.close());
    }
    QCOMPARE(shown, QStringList { QStringLiteral("HeroNameDialog") });
    shown.clear();

    m_session = newGame();
    m_session->modal.handler = answer;
    ReadingWindow window(m_session->program);
    readUntil(*m_session, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 1); });
    QTest::keyClick(window.windowHandle(), Qt::Key_End);
    ReadingEngine &engine = window.engine();
    QCOMPARE(engine.lastStop().line, 4);
    QCOMPARE(engine.lastStop().speaker, QStringLiteral("ken"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u' ')));
    const std::vector<TextHistory::Entry> &entries = window.comforts().historyPanel().history().entries();
    const auto second = std::find_if(
        entries.begin(), entries.end(), [](const TextHistory::Entry &entry) { return entry.stopLine == 3; });
    QVERIFY(second != entries.end());
    QVERIFY(window.comforts().goingBack().goBackTo(size_t(second - entries.begin())));
    QCOMPARE(engine.lastStop().line, 3);
    QCOMPARE(engine.lastStop().speaker, QStringLiteral("ken"));

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QCOMPARE(shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    QCOMPARE(m_session->store->read(settingskeys::kCharaName, QString()), QStringLiteral("ken"));
    QVERIFY(m_session->errors.errors.empty());
}

void TestResumeReading::chapterReadToItsEndOffersNoPlace()
{
    {
        ReadingWindow window(m_session->program);
        readUntil(*m_session, window, [](const ReadingStop &) { return false; });
        QCOMPARE(window.state(), ReadingEngine::State::Closed);
    }
    QCOMPARE(m_session->readMarks->place(1), std::nullopt);
    const QByteArray storeBefore = [&] {
        QFile file(m_session->store->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    std::unique_ptr<TestProgram> next = makeSession();
    ReadingWindow window(next->program);
    readUntil(*next, window, [](const ReadingStop &stop) { return isStopAtLine(stop, 2); });
    QVERIFY(window.comforts().resume().hint().isHidden());
    QVERIFY(!window.comforts().resume().goOnFromLastTime());
    // Remembering and marking wrote nothing into the settings store.
    QFile file(next->store->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), storeBefore);
}

QTEST_MAIN(TestResumeReading)
#include "tst_resumereading.moc"
