// The reading window's comforts on the keys the story leaves free: the text
// history and going back in it, skipping while Ctrl is held, F2 and the
// clipboard. Each must leave the story reading as it does without them.

#include "engine/readingtimers.h"
#include "engine/texthistory.h"
#include "forms/accessibility.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "harness/storydriver.h"
#include "screens/heronamedialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/texthistoryview.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messagewindow.h"
#include "support/readerfixture.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The prologue leaves the character table, a background, a character and the
// chapter caption behind for chapter 1, which therefore cannot be rebuilt from
// its own lines alone.
const QStringList kPrologue {
    QStringLiteral("3,1"),
    QStringLiteral("B,1,2"),
    QStringLiteral("5,1"),
    QStringLiteral("D"),
    QStringLiteral("9,1,,はじまりの言葉。"),
    QStringLiteral("8,1,,最初の言葉。"),
    QStringLiteral("C"),
    QStringLiteral("1,bell.wav"),
    QStringLiteral("8,2,＠,名前のあと。,＠の二行目"),
};

const QStringList kChapterOne {
    QStringLiteral("6,2"),
    QStringLiteral("8,2,カイル,一つ目。"),
    QStringLiteral("9,1,,重ねる前の長い行です。"),
    QStringLiteral("8,2,カイル,短い行。,二行目"),
    QStringLiteral("0,2"),
    QStringLiteral("4,-1"),
    QStringLiteral("8,3,,イベントの上。"),
    QStringLiteral("E"),
    QStringLiteral("A"),
    QStringLiteral("9,0,,間の言葉。"),
    QStringLiteral("0,1"),
    QStringLiteral("8,0,＠,黒い舞台。"),
    QStringLiteral("1,door.wav"),
    // A character placed before the table changes keeps its picture.
    QStringLiteral("6,2"),
    QStringLiteral("B,2,1"),
    QStringLiteral("7,1"),
    QStringLiteral("8,1,,最後に。"),
};

const QString kHero = QStringLiteral("アステル");

QByteArray storeContent(TestProgram &test)
{
    QFile file(test.store->filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void sendWheel(QWidget &widget, int delta)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QWheelEvent wheel(
        at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

} // namespace

class TestReadingComforts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyHoldsEveryMessageInOrder_data();
    void historyHoldsEveryMessageInOrder();
    void historyOpensAndCloses_data();
    void historyOpensAndCloses();
    void historyHoldsTheReadingStill();
    void earlierChapterCannotBeChosen();
    void goingBackLooksLikeTheFirstReading_data();
    void goingBackLooksLikeTheFirstReading();
    void goingBackWithTheKeys();
    void goingBackToAStopTheFileNoLongerHasMovesNothing_data();
    void goingBackToAStopTheFileNoLongerHasMovesNothing();
    void goingBackFindsAStopThatLinesTakenOutBeforeItMoved();

    void skipReadsToTheEndAndStopsAtDialogs();
    void lettingGoOfControlReadsNormally();
    void settingsKeyRestartsTheAutomaticDelay();
    void settingsKeyWorksDuringAPause();
    void copyPutsTheMessageOnTheClipboard_data();
    void copyPutsTheMessageOnTheClipboard();
    void clipboardOptionFollowsEveryMessage_data();
    void clipboardOptionFollowsEveryMessage();

private:
    // A fresh program with the fixture story, the hero named in the dialog.
    std::unique_ptr<TestProgram> makeProgram();
    // Reads from the prologue up to the stop where until says yes.
    void readUntil(TestProgram &test, ReadingWindow &window, const std::function<bool(const ReadingStop &)> &until);
    // Every stop of chapter 1 with the window as it showed there, and the
    // store at the end of chapter 1, from a reading without going back.
    void readReference();

    std::unique_ptr<TestProgram> m_test;
    std::vector<ReadingStop> m_referenceStops;
    QList<QImage> m_referenceFrames;
    QByteArray m_referenceStore;
};

void TestReadingComforts::initTestCase()
{
    FormWindow::installKeyPreview();
    readReference();
}

void TestReadingComforts::init()
{
    m_test = makeProgram();
}

void TestReadingComforts::cleanup()
{
    m_test.reset();
}

std::unique_ptr<TestProgram> TestReadingComforts::makeProgram()
{
    auto test = std::make_unique<TestProgram>();
    test->useStageMaskColor();
    writeChapter(*test, 0, kPrologue);
    writeChapter(*test, 1, kChapterOne);
    writePicture(*test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
    writePicture(*test, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 120, 40));
    writePicture(*test, QStringLiteral("img/ed01"), QSize(200, 400), QColor(255, 0, 128));
    writePicture(*test, QStringLiteral("img/ed02"), QSize(200, 400), QColor(20, 160, 60));
    resetSettings(test->settings());
    test->settings().typingSpeed = 3;
    TestProgram *program = test.get();
    test->modal.handler = [program](FormWindow &window) {
        if (auto *nameDialog = qobject_cast<HeroNameDialog *>(&window)) {
            nameDialog->nameEdit().setText(kHero);
            nameDialog->okButton().click();
        }
        (void)program;
    };
    return test;
}

void TestReadingComforts::readUntil(
    TestProgram &test, ReadingWindow &window, const std::function<bool(const ReadingStop &)> &until)
{
    window.load();
    window.show();
    StoryDriver(window.engine(), test.timers).run([&](const ReadingStop &stop) { return !until(stop); });
}

void TestReadingComforts::readReference()
{
    std::unique_ptr<TestProgram> test = makeProgram();
    ReadingWindow window(test->program);
    readUntil(*test, window, [&](const ReadingStop &stop) {
        if (stop.chapter == 1 && (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)) {
            m_referenceStops.push_back(stop);
            m_referenceFrames << grabOf(window);
        }
        return stop.kind == ReadingStop::Kind::ChapterEnd && stop.chapter == 1;
    });
    QVERIFY(test->errors.errors.empty());
    m_referenceStore = storeContent(*test);
}

void TestReadingComforts::historyHoldsEveryMessageInOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<int>("chapter");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("speaker");
    QTest::addColumn<QStringList>("lines");

    using L = QStringList;
    QTest::newRow("prologue caption") << 0 << true << 0 << false << "序章" << L {};
    QTest::newRow("non-waiting message") << 1 << false << 0 << false << "" << L { "はじまりの言葉。" };
    QTest::newRow("waiting message") << 2 << false << 0 << true << "" << L { "最初の言葉。" };
    QTest::newRow("hero's name put in") << 3 << false << 0 << true << kHero << L { "名前のあと。", kHero + "の二行目" };
    QTest::newRow("chapter 1 caption") << 4 << true << 1 << false << "第一章" << L {};
    QTest::newRow("first of chapter 1") << 5 << false << 1 << true << "カイル" << L { "一つ目。" };
    QTest::newRow("its own lines, not the typed-over ones")
        << 6 << false << 1 << false << "" << L { "重ねる前の長い行です。" };
    QTest::newRow("two lines") << 7 << false << 1 << true << "カイル" << L { "短い行。", "二行目" };
    QTest::newRow("after a pause") << 8 << false << 1 << true << "" << L { "イベントの上。" };
    QTest::newRow("before a pause") << 9 << false << 1 << false << "" << L { "間の言葉。" };
    QTest::newRow("over a black stage") << 10 << false << 1 << true << kHero << L { "黒い舞台。" };
    QTest::newRow("newest at the bottom") << 11 << false << 1 << true << "" << L { "最後に。" };
}

void TestReadingComforts::historyHoldsEveryMessageInOrder()
{
    QFETCH(int, index);
    QFETCH(bool, caption);
    QFETCH(int, chapter);
    QFETCH(bool, waits);
    QFETCH(QString, speaker);
    QFETCH(QStringList, lines);

    ReadingWindow window(m_test->program);
    readUntil(*m_test, window,
        [](const ReadingStop &stop) { return stop.kind == ReadingStop::Kind::ChapterEnd && stop.chapter == 1; });
    const std::vector<TextHistory::Entry> &entries = window.comforts().historyPanel().history().entries();
    QCOMPARE(int(entries.size()), 12);
    const TextHistory::Entry &entry = entries[size_t(index)];
    QCOMPARE(entry.kind == TextHistory::Entry::Kind::ChapterCaption, caption);
    QCOMPARE(entry.chapter, chapter);
    QCOMPARE(entry.waits, waits);
    QCOMPARE(entry.speaker, speaker);
    QCOMPARE(entry.lines, lines);
}

void TestReadingComforts::historyOpensAndCloses_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("closing");

    QTest::newRow("Page Up, Escape") << "pageup"
                                     << "escape";
    QTest::newRow("Up, Enter") << "up"
                               << "enter";
    QTest::newRow("wheel up, right click") << "wheel"
                                           << "rightclick";
    QTest::newRow("wheel up, wheel down past the newest") << "wheel"
                                                          << "wheel";
}

void TestReadingComforts::historyOpensAndCloses()
{
    QFETCH(QString, opening);
    QFETCH(QString, closing);

    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 4; });
    const QImage before = grabOf(window);
    ReadingComforts &comforts = window.comforts();
    if (opening == QLatin1String("pageup"))
        QTest::keyClick(window.windowHandle(), Qt::Key_PageUp);
    else if (opening == QLatin1String("up"))
        QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    else
        // Only a wheel event from the system goes on to the window from the
        // stage under the pointer; one sent here goes to the window itself.
        sendWheel(window, 120);
    QVERIFY(comforts.historyPanel().isOpen());
    TextHistoryView &view = comforts.historyPanel().view();
    QCOMPARE(view.scrollOffset(), view.maximumScroll());
    QCOMPARE(view.selected(), comforts.historyPanel().history().entries().size() - 1);

    if (closing == QLatin1String("escape"))
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    else if (closing == QLatin1String("enter"))
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    else if (closing == QLatin1String("rightclick"))
        QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(300, 300));
    else
        sendWheel(view, -120);
    QVERIFY(!comforts.historyPanel().isOpen());
    // Closing leaves the reading where it was, still waiting.
    QCOMPARE(window.state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(window.engine().lastStop().line, 4);
    QCOMPARE(grabOf(window), before);
}

void TestReadingComforts::historyHoldsTheReadingStill()
{
    m_test->settings().advanceMode = 1;
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 2; });
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QTest::keyClick(window.windowHandle(), Qt::Key_PageUp);
    QVERIFY(window.comforts().historyPanel().isOpen());
    QVERIFY(!m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    // Space, the click on "▼" and Ctrl reach nothing of the story.
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    window.engine().continueReading();
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    QVERIFY(!window.engine().isSkipping());
    QCOMPARE(window.engine().lastStop().line, 2);
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // The automatic advance runs again once the history is closed.
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    m_test->timers.timer(readingtimers::kAutoAdvance).fire();
    QCOMPARE(window.engine().lastStop().line, 4);
}

void TestReadingComforts::earlierChapterCannotBeChosen()
{
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 4; });
    const TextHistory &history = window.comforts().historyPanel().history();
    for (size_t i = 0; i < history.entries().size(); ++i) {
        const TextHistory::Entry &entry = history.entries()[i];
        const bool expected = entry.kind == TextHistory::Entry::Kind::Message && entry.chapter == 1;
        QCOMPARE(history.canGoBackTo(i), expected);
    }
    QVERIFY(!window.comforts().goingBack().goBackTo(2));
    QCOMPARE(window.engine().lastStop().line, 4);
    // A message of the prologue says that it cannot be chosen, and Enter on
    // it says so again and moves nothing, the history still open.
    const QImage before = grabOf(window);
    QTest::keyClick(window.windowHandle(), Qt::Key_PageUp);
    TextHistoryView &view = window.comforts().historyPanel().view();
    view.select(2);
    QCOMPARE(view.selected(), size_t(2));
    const QString cannot = QStringLiteral("この文からは読み直せません");
    QVERIFY(accessibility::liveText(view).endsWith(u'\n' + cannot));
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QVERIFY(window.comforts().historyPanel().isOpen());
    QCOMPARE(view.note(), cannot);
    QVERIFY(accessibility::liveText(view).startsWith(cannot + u'\n'));
    QCOMPARE(window.engine().lastStop().line, 4);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QVERIFY(!window.comforts().historyPanel().isOpen());
    QCOMPARE(grabOf(window), before);
}

void TestReadingComforts::goingBackLooksLikeTheFirstReading_data()
{
    // Stops of chapter 1 in the order read; the pause at line 5 shows no
    // message and is reached through none.
    QTest::addColumn<int>("stop");
    QTest::newRow("first message, over the prologue's stage") << 0;
    QTest::newRow("a message typed over one read past") << 1;
    QTest::newRow("after a pause and an event picture") << 3;
    QTest::newRow("a pause, through the message read past before it") << 4;
    QTest::newRow("a message over a black stage") << 5;
    QTest::newRow("the stop the reading waits at, a table changed under a character") << 6;
}

// The reading is taken back from the last stop of chapter 1 to an earlier
// one: the window must show it as the first reading did, wait the same way,
// and reading on must write the store as a reading that never went back.
void TestReadingComforts::goingBackLooksLikeTheFirstReading()
{
    QFETCH(int, stop);
    QCOMPARE(int(m_referenceStops.size()), 7);
    QCOMPARE(m_referenceStops[6].line, 17);
    const ReadingStop &target = m_referenceStops[size_t(stop)];

    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &reached) { return reached.chapter == 1 && reached.line == 17; });
    const TextHistory &history = window.comforts().historyPanel().history();
    size_t index = history.entries().size();
    for (size_t i = 0; i < history.entries().size(); ++i) {
        if (history.canGoBackTo(i) && history.entries()[i].stopLine == target.line) {
            index = i;
            break;
        }
    }
    QVERIFY(index < history.entries().size());
    const size_t soundsBefore = m_test->sound.played.size();
    QVERIFY(window.comforts().goingBack().goBackTo(index));
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(window.engine().lastStop().line, target.line);
    QCOMPARE(window.engine().lastStop().lines, target.lines);
    QCOMPARE(window.state(),
        target.kind == ReadingStop::Kind::Pause ? ReadingEngine::State::TimedWait
                                                : ReadingEngine::State::WaitingForReader);
    QCOMPARE(grabOf(window), m_referenceFrames[stop]);
    QCOMPARE(m_test->sound.played.size(), soundsBefore);
    // The history forgets what comes after the stop; reading on shows it again.
    QCOMPARE(history.entries().back().stopLine, target.line);

    StoryDriver driver(window.engine(), m_test->timers, StoryDriver::Scope::OneChapter);
    while (driver.goOn()) { }
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(window.state(), ReadingEngine::State::BetweenChapters);
    QCOMPARE(int(history.entries().size()), 12);
    QCOMPARE(storeContent(*m_test), m_referenceStore);
}

void TestReadingComforts::goingBackWithTheKeys()
{
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 7; });
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    // Each Up selects the message before, the ones read past included.
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QCOMPARE(
        window.comforts().historyPanel().history().entries()[window.comforts().historyPanel().view().selected()].line,
        2);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    QVERIFY(!window.comforts().historyPanel().isOpen());
    QCOMPARE(window.engine().lastStop().line, 2);
    QCOMPARE(grabOf(window), m_referenceFrames[0]);

    // Opened again after reading on, the history is laid out as a new view
    // of it would be, the entries it forgot gone.
    window.engine().continueReading();
    QTest::keyClick(window.windowHandle(), Qt::Key_PageUp);
    TextHistoryView fresh(window.comforts().historyPanel().history(), window);
    fresh.open();
    QCOMPARE(window.comforts().historyPanel().view().maximumScroll(), fresh.maximumScroll());
    QCOMPARE(window.comforts().historyPanel().view().selected(), fresh.selected());
    QCOMPARE(window.comforts().historyPanel().view().selected(),
        window.comforts().historyPanel().history().entries().size() - 1);
}

void TestReadingComforts::goingBackToAStopTheFileNoLongerHasMovesNothing_data()
{
    QTest::addColumn<int>("keptLines"); // of chapter 1, as the file is cut
    QTest::addColumn<QString>("replacement"); // for the stop's line, or nothing
    QTest::newRow("the file cut shorter than the stop") << 10 << QString();
    QTest::newRow("the stop's line no longer stops") << int(kChapterOne.size()) << "9,0,,もう止まらない。";
    // As when a line before it is taken out: the next message moves up.
    QTest::newRow("another message in the stop's place") << int(kChapterOne.size()) << "8,0,,別の言葉。";
}

// The chapter is carried out again from its file as it is now. Edited since
// it was read, the file may no longer stop where the history says: the
// silent replay would then read on to the chapter's end, write the progress
// and open the next chapter. Instead the history says so and nothing moves.
void TestReadingComforts::goingBackToAStopTheFileNoLongerHasMovesNothing()
{
    QFETCH(int, keptLines);
    QFETCH(QString, replacement);
    constexpr int kStopLine = 12; // "8,0,＠,黒い舞台。"
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &reached) { return reached.chapter == 1 && reached.line == 17; });
    const QByteArray storeBefore = storeContent(*m_test);
    const QImage shown = grabOf(window);

    QStringList edited = kChapterOne.mid(0, keptLines);
    if (!replacement.isEmpty())
        edited[kStopLine - 1] = replacement;
    writeChapter(*m_test, 1, edited);

    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QVERIFY(window.comforts().historyPanel().isOpen());
    const TextHistory &history = window.comforts().historyPanel().history();
    const size_t entries = history.entries().size();
    size_t index = entries;
    for (size_t i = 0; i < entries; ++i) {
        if (history.canGoBackTo(i) && history.entries()[i].stopLine == kStopLine)
            index = i;
    }
    QVERIFY(index < entries);
    window.comforts().historyPanel().view().select(index);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);

    QVERIFY(window.comforts().historyPanel().isOpen());
    QVERIFY2(window.comforts().historyPanel().view().note().contains(QStringLiteral("読み直せません")),
        qPrintable(window.comforts().historyPanel().view().note()));
    QCOMPARE(window.engine().lastStop().line, 17);
    QCOMPARE(window.engine().lastStop().chapter, 1);
    QCOMPARE(history.entries().size(), entries);
    QCOMPARE(m_test->settings().currentChapter, int16_t(1));
    QCOMPARE(storeContent(*m_test), storeBefore);
    QVERIFY(m_test->errors.errors.empty());
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QVERIFY(!window.comforts().historyPanel().isOpen());
    QCOMPARE(grabOf(window), shown);
}

void TestReadingComforts::skipReadsToTheEndAndStopsAtDialogs()
{
    QByteArray storeWithoutSkipping;
    {
        std::unique_ptr<TestProgram> test = makeProgram();
        test->settings().typingSpeed = 1;
        ReadingWindow window(test->program);
        readUntil(*test, window,
            [](const ReadingStop &stop) { return stop.kind == ReadingStop::Kind::ChapterEnd && stop.chapter == 1; });
        storeWithoutSkipping = storeContent(*test);
    }
    m_test->settings().typingSpeed = 1;
    ReadingWindow window(m_test->program);
    window.load();
    window.show();
    ReadingEngine &engine = window.engine();
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    QVERIFY(engine.isSkipping());
    QVERIFY(!window.comforts().skipping().mark().isHidden());
    m_test->timers.timer(readingtimers::kOpening).fire();

    const auto skipOn = [&] {
        for (int guard = 0; guard < 100 && m_test->timers.timer(readingtimers::kSkip).isEnabled(); ++guard) {
            const int interval = m_test->timers.timer(readingtimers::kSkip).interval();
            if (engine.state() == ReadingEngine::State::TimedWait)
                QCOMPARE(interval, 1);
            else
                QVERIFY(interval == ReadingEngine::kSkipGlimpseMs
                    || (guard == 0 && interval == ReadingEngine::kSkipStartMs));
            m_test->timers.timer(readingtimers::kSkip).fire();
        }
    };
    skipOn();
    // The name question stopped the skipping; reading waits at the next message.
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("HeroNameDialog") });
    QVERIFY(!engine.isSkipping());
    QVERIFY(window.comforts().skipping().mark().isHidden());
    QCOMPARE(engine.state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(engine.lastStop().line, 9);
    // The typing before the question took no pauses, the message after it did.
    QCOMPARE(int(m_test->sleeps.size()), QStringLiteral("名前のあと。").size() + (kHero + "の二行目").size());
    QCOMPARE(m_test->sound.played.size(), size_t(1));
    QCOMPARE(m_test->sound.played.front().mode, SoundMode::Sync);

    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    skipOn();
    // The settings at the prologue's end stop it again, and chapter 1 follows.
    QCOMPARE(m_test->modal.shown,
        (QStringList { QStringLiteral("HeroNameDialog"), QStringLiteral("ReaderSettingsDialog") }));
    QVERIFY(!engine.isSkipping());
    QCOMPARE(engine.state(), ReadingEngine::State::BetweenChapters);
    m_test->timers.timer(readingtimers::kNextChapter).fire();
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    skipOn();
    QCOMPARE(engine.state(), ReadingEngine::State::BetweenChapters);
    QCOMPARE(engine.lastStop().chapter, 1);
    QVERIFY(m_test->errors.errors.empty());
    // The sound that waits was heard without holding the skipping up.
    QCOMPARE(m_test->sound.played.back().mode, SoundMode::Async);
    // Skipping wrote nothing that reading the same lines would not.
    QCOMPARE(storeContent(*m_test), storeWithoutSkipping);
}

void TestReadingComforts::lettingGoOfControlReadsNormally()
{
    m_test->settings().advanceMode = 1;
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 2; });
    ReadingEngine &engine = window.engine();
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    QVERIFY(m_test->timers.timer(readingtimers::kSkip).isEnabled());
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    QVERIFY(!engine.isSkipping());
    QVERIFY(!m_test->timers.timer(readingtimers::kSkip).isEnabled());
    QVERIFY(window.comforts().skipping().mark().isHidden());
    // The automatic advance that the message started goes on as before.
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QCOMPARE(engine.lastStop().line, 2);

    // At a pause, Ctrl ends it at once; let go, the next pause runs its time.
    engine.continueReading();
    QCOMPARE(engine.state(), ReadingEngine::State::WaitingForReader);
    engine.continueReading();
    QCOMPARE(engine.state(), ReadingEngine::State::TimedWait);
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    m_test->timers.timer(readingtimers::kSkip).fire();
    QCOMPARE(engine.lastStop().line, 7);
    QVERIFY(!m_test->timers.timer(readingtimers::kPause).isEnabled());
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    engine.continueReading();
    QCOMPARE(engine.state(), ReadingEngine::State::TimedWait);
    QVERIFY(m_test->timers.timer(readingtimers::kPause).isEnabled());
    QVERIFY(!m_test->timers.timer(readingtimers::kSkip).isEnabled());
}

void TestReadingComforts::settingsKeyRestartsTheAutomaticDelay()
{
    m_test->settings().advanceMode = 1;
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 2; });
    m_test->modal.shown.clear();
    m_test->modal.handler = [&](FormWindow &) {
        // The delay is held while the settings are open.
        QVERIFY(!m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
        m_test->settings().autoAdvanceSeconds = 7;
    };
    QTest::keyClick(window.windowHandle(), Qt::Key_F2);
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    QVERIFY(m_test->timers.timer(readingtimers::kAutoAdvance).isEnabled());
    QCOMPARE(m_test->timers.timer(readingtimers::kAutoAdvance).interval(), 7000);
    QCOMPARE(window.engine().lastStop().line, 2);
}

void TestReadingComforts::settingsKeyWorksDuringAPause()
{
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 5; });
    QCOMPARE(window.state(), ReadingEngine::State::TimedWait);
    m_test->modal.shown.clear();
    QTest::keyClick(window.windowHandle(), Qt::Key_F2);
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReaderSettingsDialog") });
    // As with the stage click, the pause runs on.
    QVERIFY(m_test->timers.timer(readingtimers::kPause).isEnabled());
    QCOMPARE(window.state(), ReadingEngine::State::TimedWait);
}

void TestReadingComforts::copyPutsTheMessageOnTheClipboard_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("no speaker") << 6 << "最初の言葉。";
    QTest::newRow("hero's name put in") << 9 << kHero + "\n名前のあと。\n" + kHero + "の二行目";
    QTest::newRow("the message, not what it was typed over") << 4 << "カイル\n短い行。\n二行目";
}

void TestReadingComforts::copyPutsTheMessageOnTheClipboard()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    const int chapter = line == 4 ? 1 : 0;
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [&](const ReadingStop &stop) { return stop.chapter == chapter && stop.line == line; });
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(window.windowHandle(), Qt::Key_C);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    // Ctrl goes down first and would skip; the copy stops it while Ctrl is held.
    QTest::keyPress(window.windowHandle(), Qt::Key_Control);
    QVERIFY(window.engine().isSkipping());
    QCOMPARE(m_test->timers.timer(readingtimers::kSkip).interval(), ReadingEngine::kSkipStartMs);
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(!window.engine().isSkipping());
    QVERIFY(!m_test->timers.timer(readingtimers::kSkip).isEnabled());
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
    QCOMPARE(window.engine().lastStop().line, line);
}

void TestReadingComforts::clipboardOptionFollowsEveryMessage_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("text");
    QTest::newRow("off by default") << false << "untouched";
    QTest::newRow("a message read past") << true << "間の言葉。";
}

void TestReadingComforts::clipboardOptionFollowsEveryMessage()
{
    QFETCH(bool, option);
    QFETCH(QString, text);
    m_test->program.messagesToClipboard = option;
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &stop) { return stop.chapter == 1 && stop.line == 11; });
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// A line taken out before a stop moves it up: going back finds it by its
// text, nearest to where it was, and the reading stands there.
void TestReadingComforts::goingBackFindsAStopThatLinesTakenOutBeforeItMoved()
{
    constexpr int kStopLine = 12; // "8,0,＠,黒い舞台。"
    ReadingWindow window(m_test->program);
    readUntil(*m_test, window, [](const ReadingStop &reached) { return reached.chapter == 1 && reached.line == 17; });
    QStringList edited = kChapterOne;
    edited.removeAt(2); // "9,1,,重ねる前の長い行です。"
    writeChapter(*m_test, 1, edited);

    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    const TextHistory &history = window.comforts().historyPanel().history();
    size_t index = history.entries().size();
    for (size_t i = 0; i < history.entries().size(); ++i) {
        if (history.canGoBackTo(i) && history.entries()[i].stopLine == kStopLine)
            index = i;
    }
    QVERIFY(index < history.entries().size());
    window.comforts().historyPanel().view().select(index);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);

    QVERIFY(!window.comforts().historyPanel().isOpen());
    QCOMPARE(window.engine().lastStop().line, kStopLine - 1);
    QCOMPARE(window.engine().lastStop().lineText, QStringLiteral("8,0,＠,黒い舞台。"));
    QVERIFY(m_test->errors.errors.empty());
    // Chosen again, it is where the reading already stands.
    QTest::keyClick(window.windowHandle(), Qt::Key_Up);
    QCOMPARE(history.entries()[index].stopLine, kStopLine - 1);
}

QTEST_MAIN(TestReadingComforts)
#include "tst_readingcomforts.moc"
