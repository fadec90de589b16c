/*
 * Runs a real reading window on a test program whose settings, stored progress, timers, sound
 * player and modal dialogs are fixtures the tests can set and read. A test writes a chapter as
 * script lines, picks the chapter in the settings and starts the reading, and from there time
 * passes only where it fires a timer by hand. Keys, clicks and timers then move the engine from
 * one stop to the next, and the checks read its state, the labels, the store and the recorded
 * sounds. Single commands skip the chapter and go straight to the engine. Settings have to be in
 * place before the opening timer fires, because that runs the chapter up to its first stop.
 */
#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messagewindow.h"
#include "story/scenariocommand.h"
#include "support/readerfixture.h"

#include <optional>
#include <QLabel>
#include <QtTest>

// Lets an optional error kind travel through a Qt Test data column: addColumn and QFETCH need the
// type known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<ErrorKind>)

// The reading window: the interpreter's dispatch and faults, the chapter
// runner's life from the first chapter to the closing panel, the reader's
// keys and timers, and a window closed in the middle of any yield.
class TestReadingWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init() and cleanup() around each data row
    // as well as each plain test, so no row sees the settings or store of another.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a test with its table by name: the slot with the _data suffix runs first and
    // fills the rows for the slot without it.
    void dispatch_data();
    void dispatch();
    void soundCommands();
    void chapterCaption();
    void faultReportNamesTheLine();
    void pauseZeroContinues();

    void prologueEndShowsSettingsAndWritesProgress();
    void replayBelowProgressClosesWithoutWriting();
    void replayAtProgressGoesOn();
    void epilogueShowsClosingPanel();
    void emptyChapterEndsAtOnce();
    void chapterEndComesWithTheNextAdvance();
    void missingChapterIsFileNotFound();

    void readerKeys_data();
    void readerKeys();
    void oneKeyIsOneAdvanceWhereverTheFocus_data();
    void oneKeyIsOneAdvanceWhereverTheFocus();
    void clickOnNextAdvances();
    void clearedMessageAreaReachesTheScreen_data();
    void clearedMessageAreaReachesTheScreen();
    void automaticAdvance();
    void stageClickRestartsAutomaticDelay();
    void stageClickSwitchingToManualLeavesTimerOff();

    void closeDuringYield_data();
    void closeDuringYield();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    void startReading();
    // Owns the fixtures the window works on; it is made before m_form and deleted after it.
    TestProgram *m_test { nullptr };
    // The window under test, built anew for each row but neither loaded nor shown yet, so that a
    // test can still change settings and write chapters.
    ReadingWindow *m_form { nullptr };
};

// Key preview is installed once for the whole run, since it is a static call that belongs to no
// single window.
void TestReadingWindow::initTestCase()
{
    FormWindow::installKeyPreview();
}

// Starts each row from reset settings, which leave chapter 0 as the current one and the advance
// manual. The typing speed is fixed at 3 here, a value the prologue test later expects to find in
// the store.
void TestReadingWindow::init()
{
    m_test = new TestProgram;
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_form = new ReadingWindow(m_test->program);
}

// The window goes first because it was built on m_test->program. Both pointers are nulled, so
// nothing stale is left between two rows.
void TestReadingWindow::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_test;
    m_test = nullptr;
}

// Brings a chapter to its first stop. The opening timer must be armed for 100 ms once the window
// is loaded and shown; firing it by hand replaces the wait, so on return the chapter already
// stands at a message, a pause, its end or a fault.
void TestReadingWindow::startReading()
{
    m_form->load();
    m_form->show();
    QVERIFY(m_test->timers.timer(readingtimers::kOpening).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kOpening).interval(), 100);
    m_test->timers.timer(readingtimers::kOpening).fire();
}

// One row for each script line with its expected outcome: whether it stops the reading, which
// error it raises and how long it pauses. The sound setting is a column because it decides whether
// a bare sound key is an error at all.
void TestReadingWindow::dispatch_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("soundUse");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<std::optional<ErrorKind>>("error");
    // The pause's length in milliseconds; 0 for a line that is no pause.
    QTest::addColumn<int>("pauseMs");

    const std::optional<ErrorKind> none;
    QTest::newRow("pause 3") << "0,3" << 1 << true << none << 3000;
    // Seconds become milliseconds within a signed 16-bit range: 32 gives 32000, which is under
    // 32767, while 33 gives 33000 and overflows. On the negative side -33 gives -33000, below
    // -32768.
    QTest::newRow("pause 32") << "0,32" << 1 << true << none << 32000;
    QTest::newRow("pause 33 overflows") << "0,33" << 1 << false << std::optional(ErrorKind::Overflow) << 0;
    QTest::newRow("pause -33 overflows") << "0,-33" << 1 << false << std::optional(ErrorKind::Overflow) << 0;
    QTest::newRow("pause without argument") << "0," << 1 << false << std::optional(ErrorKind::TypeMismatch) << 0;
    QTest::newRow("pause key alone") << "0" << 1 << false << std::optional(ErrorKind::InvalidCall) << 0;
    QTest::newRow("pause of text") << "0,abc" << 1 << false << std::optional(ErrorKind::TypeMismatch) << 0;
    // With sound off the command is dropped before its missing argument is looked at, so the same
    // line that raises InvalidCall with sound on passes silently here.
    QTest::newRow("sound key alone, sound off") << "1" << 0 << false << none << 0;
    QTest::newRow("sound key alone, sound on") << "1" << 1 << false << std::optional(ErrorKind::InvalidCall) << 0;
    QTest::newRow("async sound key alone, sound off") << "2" << 0 << false << none << 0;
    // A key with no separator has no argument at all and gives InvalidCall, whereas a separator
    // with nothing behind it gives an argument that is not a number, hence TypeMismatch in the
    // next row.
    QTest::newRow("background key alone") << "3" << 1 << false << std::optional(ErrorKind::InvalidCall) << 0;
    QTest::newRow("background separator only") << "3," << 1 << false << std::optional(ErrorKind::TypeMismatch) << 0;
    QTest::newRow("background black") << "3,-1" << 1 << false << none << 0;
    // 40000 does not fit a signed 16-bit number. The value -32768 in the next two rows does fit,
    // yet must overflow too; its negation, 32768, would not fit.
    QTest::newRow("background overflow") << "3,40000" << 1 << false << std::optional(ErrorKind::Overflow) << 0;
    QTest::newRow("event picture -32768") << "4,-32768" << 1 << false << std::optional(ErrorKind::Overflow) << 0;
    QTest::newRow("character -32768") << "5,-32768" << 1 << false << std::optional(ErrorKind::Overflow) << 0;
    QTest::newRow("character clear") << "7,0" << 1 << false << none << 0;
    // Keys are matched exactly: a lower-case letter, a leading blank, an unknown letter and an
    // empty line must all pass without a stop or an error. The row with the blank shows it best,
    // as without the blank that line would be a waiting message.
    QTest::newRow("lower-case a") << "a" << 1 << false << none << 0;
    QTest::newRow("blank before 8") << " 8,1,x,y" << 1 << false << none << 0;
    QTest::newRow("Z") << "Z,whatever" << 1 << false << none << 0;
    QTest::newRow("empty line") << "" << 1 << false << none << 0;
    QTest::newRow("A alone") << "A" << 1 << false << none << 0;
    QTest::newRow("D alone") << "D" << 1 << false << none << 0;
    QTest::newRow("E alone") << "E" << 1 << false << none << 0;
    // Keys 8 and 9 both show a message, but only 8 stops the reading for the reader.
    QTest::newRow("waiting message") << "8,1,name,line" << 1 << true << none << 0;
    QTest::newRow("message") << "9,1,name,line" << 1 << false << none << 0;
    QTest::newRow("message key alone") << "8" << 1 << false << std::optional(ErrorKind::InvalidCall) << 0;
    QTest::newRow("message without digit")
        << "9,x,name,line" << 1 << false << std::optional(ErrorKind::TypeMismatch) << 0;
    // An argument of one or two characters is too short to hold a name after the digit and its
    // comma. From the third character on it is accepted, even without any text lines, as the row
    // of slot and name shows.
    QTest::newRow("message of one character")
        << "9,1" << 1 << false << std::optional(ErrorKind::SubscriptOutOfRange) << 0;
    QTest::newRow("message of two characters")
        << "9,1," << 1 << false << std::optional(ErrorKind::SubscriptOutOfRange) << 0;
    QTest::newRow("message of slot and name") << "9,1,name" << 1 << false << none << 0;
    QTest::newRow("character list key alone") << "B" << 1 << false << std::optional(ErrorKind::InvalidCall) << 0;
    QTest::newRow("empty character list") << "B," << 1 << false << none << 0;
    QTest::newRow("character list of text") << "B,x" << 1 << false << std::optional(ErrorKind::TypeMismatch) << 0;
}

// Runs a single line through the engine without a chapter around it. A fault therefore reaches the
// test as a thrown RuntimeError, not through the list of reported errors that a running chapter
// fills.
void TestReadingWindow::dispatch()
{
    QFETCH(QString, line);
    QFETCH(int, soundUse);
    QFETCH(bool, stops);
    QFETCH(std::optional<ErrorKind>, error);
    QFETCH(int, pauseMs);

    m_test->settings().soundEffects = static_cast<int16_t>(soundUse);
    m_form->load();
    // The opening timer is what starts the chapter. It is switched off so that the row's line is
    // the only one that runs.
    m_test->timers.timer(readingtimers::kOpening).setEnabled(false);
    if (error) {
        try {
            m_form->engine().executeLine(ScenarioCommand::parse(line));
            QFAIL("no run-time error");
        } catch (const RuntimeError &raised) {
            QCOMPARE(raised.kind(), *error);
        }
        return;
    }
    QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(line)), stops);
    // A stop is either a timed pause or a wait for the reader, never both. Only the second shows
    // the next mark and turns key preview on, so during a pause the keys have nothing to act on.
    const bool waits = stops && pauseMs == 0;
    QCOMPARE(!m_form->messageWindow().nextMark().isHidden(), waits);
    QCOMPARE(m_form->keyPreview(), waits);
    // No row switches to automatic advance, so even the waiting message must leave this timer off.
    QCOMPARE(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled(), false);
    QCOMPARE(m_test->timers.timer(readingtimers::kPause).isEnabled(), pauseMs > 0);
    if (pauseMs > 0)
        QCOMPARE(m_test->timers.timer(readingtimers::kPause).interval(), pauseMs);
    QVERIFY(m_test->sound.played.empty());
}

// Checks how a sound name becomes a path: it is taken from the story's snd folder and its
// backslashes turn into slashes, so se\rain.wav ends as snd/se/rain.wav. Key 1 plays synchronously
// and key 2 asynchronously.
void TestReadingWindow::soundCommands()
{
    m_form->load();
    m_test->settings().soundEffects = 1;
    QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("1,door.wav"))), false);
    QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("2,se\\rain.wav"))), false);
    QCOMPARE(m_test->sound.played.size(), size_t(2));
    QCOMPARE(m_test->sound.played[0].path, m_test->storyPath() + QStringLiteral("/snd/door.wav"));
    QCOMPARE(m_test->sound.played[0].mode, SoundMode::Sync);
    QCOMPARE(m_test->sound.played[1].path, m_test->storyPath() + QStringLiteral("/snd/se/rain.wav"));
    QCOMPARE(m_test->sound.played[1].mode, SoundMode::Async);

    m_test->settings().soundEffects = 0;
    QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("1,door.wav"))), false);
    // Still the two sounds from before: with the setting at 0 the line runs without a fault but
    // nothing reaches the player.
    QCOMPARE(m_test->sound.played.size(), size_t(2));
}

// The caption's text depends on the current chapter at the moment the D line runs, so the setting
// can be changed between the rounds. Chapter 5 has a word of its own and the others get their
// number, 0 included.
void TestReadingWindow::chapterCaption()
{
    m_form->load();
    m_form->show();
    ClickableLabel &caption = m_form->messageWindow().chapterCaption();
    const struct {
        int16_t chapter;
        const char *text;
    } cases[] = { { 5, "Epilogue" }, { 2, "Chapter 2" }, { 0, "Chapter 0" } };
    for (const auto &c : cases) {
        m_test->settings().currentChapter = c.chapter;
        // Whatever follows the key letter must make no difference, which is why this line carries
        // extra text.
        QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("D and more"))), false);
        QCOMPARE(caption.text(), QString::fromLatin1(c.text));
        QVERIFY(!caption.isHidden());
        QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("E"))), false);
        QVERIFY(caption.isHidden());
    }
}

void TestReadingWindow::faultReportNamesTheLine()
{
    writeChapter(
        *m_test, 0, { QStringLiteral("' a comment"), QStringLiteral("3,abc"), QStringLiteral("9,1,never,shown") });
    startReading();
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const RuntimeError &error = m_test->errors.errors.front();
    QCOMPARE(error.kind(), ErrorKind::TypeMismatch);
    QCOMPARE(error.location().file, QStringLiteral("dat/r00"));
    QCOMPARE(error.location().lineNumber, 2);
    QCOMPARE(error.location().lineText, QStringLiteral("3,abc"));
    QVERIFY(error.report().contains(QStringLiteral("dat/r00:2")));
    QVERIFY(m_form->messageWindow().speakerLabel().text().isEmpty());
}

// A pause of zero or less is no stop. The one opening advance must run through both lines and come
// to rest at the message behind them, with the pause timer never left running.
void TestReadingWindow::pauseZeroContinues()
{
    writeChapter(*m_test, 1, { QStringLiteral("0,0"), QStringLiteral("0,-5"), QStringLiteral("8,1,after,the pause") });
    m_test->settings().currentChapter = 1;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("after"));
    QVERIFY(!m_test->timers.timer(readingtimers::kPause).isEnabled());
}

// The end of chapter 0 first shows the settings dialog and only then saves. The handler reads the
// store while the dialog is up and must still find 3; afterwards it holds 1. Progress may thus go
// down: this is no replay, so the chapter reached replaces the higher stored one.
void TestReadingWindow::prologueEndShowsSettingsAndWritesProgress()
{
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("3"));
    writeChapter(*m_test, 0, { QStringLiteral("9,1,a,b") });
    QStringList progressWhenDialogShown;
    m_test->modal.handler = [&](FormWindow &window) {
        progressWhenDialogShown << m_test->store->read(settingskeys::kChapterNo, QStringLiteral("none"));
        window.unload();
    };
    startReading();
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    QCOMPARE(progressWhenDialogShown, QStringList { QStringLiteral("3") });
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("1"));
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, {}), QStringLiteral("3"));
    QCOMPARE(m_test->settings().currentChapter, int16_t(1));
    QCOMPARE(m_form->state(), ReadingEngine::State::BetweenChapters);
    QVERIFY(m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kNextChapter).interval(), 1000);

    // Chapter 1 is written only now, since its file is not needed before the timer between
    // chapters fires.
    writeChapter(*m_test, 1, { QStringLiteral("8,2,chapter,one") });
    m_test->timers.timer(readingtimers::kNextChapter).fire();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("chapter"));
}

// Replaying chapter 2 with 5 stored is looking back, so its end closes the window without a dialog
// and without saving. The typing speed is changed first so that an unwanted save would leave a
// trace beyond the chapter number.
void TestReadingWindow::replayBelowProgressClosesWithoutWriting()
{
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    writeChapter(*m_test, 2, { QStringLiteral("9,1,a,b") });
    m_test->settings().replaying = 1;
    m_test->settings().currentChapter = 2;
    m_test->settings().typingSpeed = 0; // would be written by a save
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::Closed);
    QVERIFY(m_form->isUnloaded());
    QVERIFY(m_test->modal.shown.isEmpty());
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("5"));
    QCOMPARE(
        m_test->store->read(settingskeys::kMessageSpeed, QStringLiteral("unwritten")), QStringLiteral("unwritten"));
}

// A replay of the very chapter the progress stands at counts as reading on: with 3 stored and
// chapter 3 replayed, the end stores 4 and saves the other settings, here seen by the hero's name.
void TestReadingWindow::replayAtProgressGoesOn()
{
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("3"));
    writeChapter(*m_test, 3, {});
    m_test->settings().replaying = 1;
    m_test->settings().currentChapter = 3;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::BetweenChapters);
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("4"));
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, {}), kDefaultHeroName);
}

// Chapter 5 is the last one. Its end stores 5, not 6, and leaves the hero's name unwritten, so
// this is not the full save of the other chapters. The window stays open with the closing panel in
// view, and no timer may be left that could move the reading on.
void TestReadingWindow::epilogueShowsClosingPanel()
{
    writeChapter(*m_test, 5, { QStringLiteral("8,1,last,words") });
    m_test->settings().currentChapter = 5;
    m_test->settings().replaying = 1;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QVERIFY(m_form->messageWindow().closingPanel().isHidden());
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);
    QCOMPARE(m_form->state(), ReadingEngine::State::Finished);
    QVERIFY(!m_form->messageWindow().closingPanel().isHidden());
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("5"));
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, QStringLiteral("unwritten")), QStringLiteral("unwritten"));
    QVERIFY(!m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kPause).isEnabled());
}

// With no line to stop at, the opening advance meets the end of the chapter by itself, so progress
// is stored without any key from the reader.
void TestReadingWindow::emptyChapterEndsAtOnce()
{
    writeChapter(*m_test, 1, {});
    m_test->settings().currentChapter = 1;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::BetweenChapters);
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("2"));
}

// The last message still waits for the reader, and until it is answered nothing is written to the
// store. Only the key that leaves it finds the end of the chapter, clears the speaker and saves.
void TestReadingWindow::chapterEndComesWithTheNextAdvance()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,a,b") });
    m_test->settings().currentChapter = 1;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, QStringLiteral("none")), QStringLiteral("none"));
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Space);
    QCOMPARE(m_form->state(), ReadingEngine::State::BetweenChapters);
    QVERIFY(m_form->messageWindow().speakerLabel().text().isEmpty());
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("2"));
}

// No file is written for chapter 4, so opening it fails. The fault must arrive as one reported
// error and not escape from the timer's call.
void TestReadingWindow::missingChapterIsFileNotFound()
{
    m_test->settings().currentChapter = 4;
    startReading();
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    QCOMPARE(m_test->errors.errors.front().kind(), ErrorKind::FileNotFound);
}

// Return, keypad Enter and Space advance whatever modifier is held with them; other keys leave the
// message waiting.
void TestReadingWindow::readerKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("advances");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
}

// The pause between the two messages makes the outcome visible in the state: a key that advances
// ends in the timed wait, one that does not leaves the reading waiting at the first message.
void TestReadingWindow::readerKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, advances);
    writeChapter(
        *m_test, 1, { QStringLiteral("8,1,first,one"), QStringLiteral("0,2"), QStringLiteral("8,1,second,two") });
    m_test->settings().currentChapter = 1;
    startReading();
    // The key goes to the window's handle, not to a widget, so Qt finds the receiver itself just
    // as for a key really pressed.
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_form->state(), advances ? ReadingEngine::State::TimedWait : ReadingEngine::State::WaitingForReader);
    if (!advances)
        return;
    // During the timed wait "▼" is hidden and the keys do nothing.
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_form->state(), ReadingEngine::State::TimedWait);
    QCOMPARE(m_test->timers.timer(readingtimers::kPause).interval(), 2000);
    m_test->timers.timer(readingtimers::kPause).fire();
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("second"));
}

namespace {

// Counts messages that wait for the reader. The comparison adds 1 or 0, so timed pauses do not
// count.
struct StopCounter : ReadingObserver {
    int messages { 0 };
    void stopped(const ReadingStop &stop) override { messages += stop.kind == ReadingStop::Kind::Message; }
};

} // namespace

void TestReadingWindow::oneKeyIsOneAdvanceWhereverTheFocus_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // These are object names. The window's own is among them and is looked up separately below,
    // because findChild searches only the descendants.
    for (const char *focus : { "messageText", "nextMark", "ReadingWindow", "readingContent" }) {
        QTest::addRow("%s, Enter", focus) << focus << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, Space", focus) << focus << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", focus) << focus << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

// A key reaches the window first and is then handed to the focused control
// and up through its parents; however many of them there are, it advances
// once, and the message it shows waits.
void TestReadingWindow::oneKeyIsOneAdvanceWhereverTheFocus()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines << QStringLiteral("8,1,speaker%1,line").arg(i);
    writeChapter(*m_test, 1, lines);
    m_test->settings().currentChapter = 1;
    StopCounter counter;
    // Added before the reading starts, since the first message already comes with the opening
    // timer.
    m_form->engine().addObserver(counter);
    startReading();
    QCOMPARE(counter.messages, 1);
    for (int step = 2; step <= 4; ++step) {
        auto *target = m_form->objectName() == focus ? m_form : m_form->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocusPolicy(Qt::StrongFocus);
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The first message came with the start, so the count equals the step. A key that was
        // handled twice would show here as 3 at step 2.
        QCOMPARE(counter.messages, step);
        QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("speaker%1").arg(step));
        QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    }
    // The counter lives on this function's stack while the window lasts until cleanup(), so it has
    // to be taken off the engine first.
    m_form->engine().removeObserver(counter);
}

void TestReadingWindow::clickOnNextAdvances()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,first,one"), QStringLiteral("8,1,second,two") });
    m_test->settings().currentChapter = 1;
    startReading();
    QTest::mouseClick(&m_form->messageWindow().nextMark(), Qt::LeftButton);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("second"));
    // The balloon and the caption own their clicks: neither opens the settings.
    ClickableLabel &balloon = m_form->messageWindow().balloon();
    balloon.setShown(true);
    QTest::mouseClick(&balloon, Qt::LeftButton);
    QVERIFY(m_test->modal.shown.isEmpty());
    QTest::mouseClick(&m_form->stageView(), Qt::LeftButton, {}, QPoint(300, 100));
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    // A balloon out of sight stays a shown widget; a click on its place is
    // the stage's, as it would be on a hidden one.
    balloon.setShown(false);
    const QPoint onBalloon = balloon.geometry().center();
    // QTest::mouseClick delivers straight to the widget it is given, without looking for what lies
    // under the point. This check is what shows that a real click here would reach the stage and
    // not the balloon.
    QCOMPARE(m_form->stageView().childAt(onBalloon), nullptr);
    QTest::mouseClick(&m_form->stageView(), Qt::LeftButton, {}, onBalloon);
    QCOMPARE(m_test->modal.shown,
        (QStringList { QStringLiteral("ReaderSettingsDialog"), QStringLiteral("ReaderSettingsDialog") }));
}

// Both rows end in a two-second pause, which holds the reading at a moment when the message area
// has to be blank.
void TestReadingWindow::clearedMessageAreaReachesTheScreen_data()
{
    QTest::addColumn<QString>("between"); // a line run before the timed wait, if any

    QTest::newRow("the advance's own clearing") << QString();
    QTest::newRow("the clear-screen command") << QStringLiteral("A");
}

// The text surface is cleared off the screen by the window messages that run
// after the clearing, not by a repaint of its own; once the reader waits, the
// screen must show it blank.
void TestReadingWindow::clearedMessageAreaReachesTheScreen()
{
    QFETCH(QString, between);
    QStringList lines { QStringLiteral("9,1,first,一行目の言葉です。"), QStringLiteral("8,1,second,ＡＢＣＤ,二行目") };
    if (!between.isEmpty())
        lines << between;
    lines << QStringLiteral("0,2");
    writeChapter(*m_test, 1, lines);
    m_test->settings().currentChapter = 1;
    startReading();
    // The grabs below read the screen, so the window has to be on it first.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    SurfaceView &text = m_form->messageWindow().textSurface();
    // Takes the pixels from the screen and not from the widget, because rendering the widget would
    // paint it anew and hide a clearing that never got there. The fixed format makes the
    // comparison with the white image one of pixels alone.
    auto shown = [&] {
        const QPoint at = text.mapTo(m_form, QPoint(0, 0));
        return m_form->screen()
            ->grabWindow(m_form->winId(), at.x(), at.y(), text.width(), text.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QImage white(text.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(shown() != white); // the first message is on the screen

    QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);

    QCOMPARE(m_form->state(), ReadingEngine::State::TimedWait);
    QCOMPARE(shown(), white);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QString());
}

// The delay is set in seconds and the timer runs in milliseconds, so 4 becomes 4000. Each message
// arms it again, whether the timer or a key brought that message.
void TestReadingWindow::automaticAdvance()
{
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,first,one"), QStringLiteral("8,1,second,two"), QStringLiteral("8,1,third,three") });
    m_test->settings().currentChapter = 1;
    m_test->settings().advanceMode = 1;
    m_test->settings().autoAdvanceSeconds = 4;
    startReading();
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kAutoAdvance).interval(), 4000);
    m_test->timers.timer(readingtimers::kAutoAdvance).fire();
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("second"));
    // Enter before the delay has run out advances at once.
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("third"));
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
}

// While the settings dialog is open the reading must not move on behind it, so the timer is off.
// The delay is read again after the dialog closes: 7 seconds chosen there give an interval of
// 7000.
void TestReadingWindow::stageClickRestartsAutomaticDelay()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,first,one") });
    m_test->settings().currentChapter = 1;
    m_test->settings().advanceMode = 1;
    startReading();
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    bool timerOffDuringDialog = false;
    m_test->modal.handler = [&](FormWindow &window) {
        timerOffDuringDialog = !m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled();
        m_test->settings().autoAdvanceSeconds = 7;
        window.unload();
    };
    m_form->stageClicked();
    QVERIFY(timerOffDuringDialog);
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kAutoAdvance).interval(), 7000);
}

// The mode that counts is the one in force when the dialog closes, not the one the message was
// shown under.
void TestReadingWindow::stageClickSwitchingToManualLeavesTimerOff()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,first,one") });
    m_test->settings().currentChapter = 1;
    m_test->settings().advanceMode = 1;
    startReading();
    m_test->modal.handler = [&](FormWindow &window) {
        m_test->settings().advanceMode = 0;
        window.unload();
    };
    m_form->stageClicked();
    QVERIFY(!m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());

    // And from manual to automatic while a message waits: the timer starts.
    m_test->modal.handler = [&](FormWindow &window) {
        m_test->settings().advanceMode = 1;
        m_test->settings().autoAdvanceSeconds = 2;
        window.unload();
    };
    m_form->stageClicked();
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kAutoAdvance).interval(), 2000);
}

// Each row's line gives the window a chance to close while the line is still at work. The two
// typing rows differ in speed: at 1 the chance comes between characters, at 3 at the end of a text
// line. The last row closes from inside the dialog.
void TestReadingWindow::closeDuringYield_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("closeInDialog");
    QTest::newRow("typing, between characters") << "9,1,speaker,abcdef" << 1 << false;
    QTest::newRow("typing, at a line end") << "9,1,speaker,abc,def" << 3 << false;
    QTest::newRow("clear screen") << "A" << 3 << false;
    QTest::newRow("chapter caption") << "D" << 3 << false;
    QTest::newRow("character") << "6,0" << 3 << false;
    QTest::newRow("sync sound") << "1,bell.wav" << 3 << false;
    QTest::newRow("name dialog") << "C" << 3 << true;
}

// Closing in the middle of a line must end the reading there. The second line would play a sound
// and the third would set a speaker name. Automatic advance is on, so the timer checks at the end
// cover that mode as well.
void TestReadingWindow::closeDuringYield()
{
    QFETCH(QString, line);
    QFETCH(int, speed);
    QFETCH(bool, closeInDialog);
    writeChapter(*m_test, 1, { line, QStringLiteral("2,after.wav"), QStringLiteral("8,1,after,never") });
    m_test->settings().currentChapter = 1;
    m_test->settings().typingSpeed = static_cast<int16_t>(speed);
    m_test->settings().advanceMode = 1;
    m_form->load();
    m_form->show();
    // The first yield of the advance itself comes before any line: close
    // the window at the first yield that a line makes.
    int yields = 0;
    auto closeSecondYield = [&] {
        // Compared for equality, so that this hook closes the window once even if further yields
        // follow.
        if (++yields == 2)
            m_form->close();
    };
    m_test->onDoEvents = closeSecondYield;
    // The handler runs while the engine is still inside the line that opened the dialog. The
    // dialog itself is unloaded in either case.
    m_test->modal.handler = [&](FormWindow &window) {
        if (closeInDialog)
            m_form->close();
        window.unload();
    };
    if (ScenarioCommand::parse(line).kind() == ScenarioCommand::Kind::SoundAndWait) {
        // A sync sound: the window is closed while it plays.
        m_test->onDoEvents = nullptr;
        m_test->sound.played.clear();
        // Closes the window from within play(), so the engine returns from the sound into a
        // reading that is already closed.
        struct ClosingPlayer : SoundPlayer {
            ReadingWindow *form;
            void play(const QString &, SoundMode) override { form->close(); }
        } closing;
        closing.form = m_form;
        m_test->program.services.sound = &closing;
        m_test->timers.timer(readingtimers::kOpening).fire();
        // The player is a local of this block, so the program has to get its own one back before
        // the block ends.
        m_test->program.services.sound = &m_test->sound;
    } else {
        m_test->timers.timer(readingtimers::kOpening).fire();
    }
    // close() only unloads the window; the object lives on until cleanup(), which is why its state
    // and labels can still be read here.
    QCOMPARE(m_form->state(), ReadingEngine::State::Closed);
    QVERIFY(m_form->isUnloaded());
    QVERIFY(m_test->errors.errors.empty());
    for (const auto &played : m_test->sound.played)
        QVERIFY2(!played.path.endsWith(QStringLiteral("after.wav")), "a line ran after the window closed");
    QVERIFY(m_form->messageWindow().speakerLabel().text() != QStringLiteral("after"));
    QVERIFY(!m_test->timers.timer(readingtimers::kOpening).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kNextChapter).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kPause).isEnabled());
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestReadingWindow)
#include "tst_readingwindow.moc"
