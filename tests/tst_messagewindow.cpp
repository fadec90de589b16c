#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "story/scenariocommand.h"
#include "support/readerfixture.h"

#include <QLabel>
#include <QtTest>
#include <utility>

// The typewriter: where characters land and where they are cut, the
// balloon and the name, and the pacing between characters.
class TestMessageWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameAndHeroMarks();
    void balloonSlots_data();
    void balloonSlots();
    void fullWidthFillsItsCell();
    void halfWidthKeepsTheCell();
    void runsOfLinesJoin_data();
    void runsOfLinesJoin();
    void clippedAtTheRightEdge();
    void fifthLineShowsItsTopHalf();
    void emptyLineTakesNoPause();
    void secondMessageDrawsOverTheFirst();
    void pacing_data();
    void pacing();
    void speedIsReadAtEveryCharacter();
    void instantSpeedYieldsPerLine();
    void fixedLabelsShowTheirWholeCaption();
    void namesAreShownAsTheyStand();
    void inputMethodCharactersDrawAsTheirCodePageForm();
    void characterOutsideTheBmpTakesOneCell();
    void controlCharacterDrawsNothingInItsCell_data();
    void controlCharacterDrawsNothingInItsCell();
    void lineNumbersAreSixteenBit();

private:
    const QImage &text() { return m_form->messageWindow().textSurface().surface().image(); }
    // Whether any pixel of the rectangle differs from the white ground.
    bool inked(const QRect &rect);
    // The leftmost and rightmost inked columns of the first cell (16, -1
    // for none).
    std::pair<int, int> inkSpanOfFirstCell();
    void show(const QString &line) { QCOMPARE(m_form->engine().executeLine(ScenarioCommand::parse(line)), false); }

    TestProgram *m_test { nullptr };
    ReadingWindow *m_form { nullptr };
};

void TestMessageWindow::init()
{
    m_test = new TestProgram;
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_form = new ReadingWindow(m_test->program);
    m_form->load();
    m_test->timers.timer(readingtimers::kOpening).setEnabled(false);
    m_form->show();
}

void TestMessageWindow::cleanup()
{
    delete m_form;
    delete m_test;
}

bool TestMessageWindow::inked(const QRect &rect)
{
    const QRect area = rect.intersected(text().rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (text().pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

std::pair<int, int> TestMessageWindow::inkSpanOfFirstCell()
{
    int left = 16;
    int right = -1;
    for (int x = 0; x < 16; ++x) {
        if (inked(QRect(x, 0, 1, 18))) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return { left, right };
}

void TestMessageWindow::nameAndHeroMarks()
{
    m_test->settings().heroName = QStringLiteral(" 勇者 ");
    show(QStringLiteral("9,2,＠,＠は＠"));
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral(" 勇者 "));
    // " 勇者 は 勇者 ": nine cells, the first and the fourth blank.
    QVERIFY(!inked(QRect(0, 0, 16, 18)));
    QVERIFY(inked(QRect(16, 0, 16, 18)));
    QVERIFY(inked(QRect(64, 0, 16, 18)));
    QVERIFY(inked(QRect(112, 0, 16, 18)));
    QVERIFY(!inked(QRect(144, 0, 400, 81)));

    show(QStringLiteral("9,1,,x"));
    QVERIFY(m_form->messageWindow().speakerLabel().text().isEmpty());
}

void TestMessageWindow::balloonSlots_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<int>("left");
    QTest::newRow("0, off the stage") << "0" << -190;
    QTest::newRow("1, left column") << "1" << 10;
    QTest::newRow("2, middle column") << "2" << 210;
    QTest::newRow("3, right column") << "3" << 410;
    QTest::newRow("9, off the stage") << "9" << 1610;
}

void TestMessageWindow::balloonSlots()
{
    QFETCH(QString, digit);
    QFETCH(int, left);
    show(QStringLiteral("9,") + digit + QStringLiteral(",name"));
    ClickableLabel &balloon = m_form->messageWindow().balloon();
    const QPoint origin = m_form->stageView().contentOffset();
    QCOMPARE(balloon.pos(), origin + QPoint(left, 364));
    QVERIFY(balloon.isShown());
    // A message of only a name moves the balloon and draws no text.
    QVERIFY(!inked(text().rect()));
}

void TestMessageWindow::fullWidthFillsItsCell()
{
    show(QStringLiteral("9,1,n,■■"));
    const auto [inkLeft, inkRight] = inkSpanOfFirstCell();
    // A full-width glyph of the 16-pixel font covers most of its cell.
    QVERIFY2(inkRight - inkLeft >= 10, qPrintable(QStringLiteral("ink from %1 to %2").arg(inkLeft).arg(inkRight)));
    QVERIFY(inked(QRect(16, 0, 16, 18)));
}

void TestMessageWindow::halfWidthKeepsTheCell()
{
    show(QStringLiteral("9,1,n,HH"));
    QVERIFY(inked(QRect(0, 0, 8, 18)));
    QVERIFY(!inked(QRect(9, 0, 7, 18)));
    QVERIFY(inked(QRect(16, 0, 8, 18)));
    QVERIFY(!inked(QRect(25, 0, 7, 18)));
}

void TestMessageWindow::runsOfLinesJoin_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("horizontal bar, the novel's dash") << QStringLiteral("――――");
    QTest::newRow("em dash, typed for it") << QStringLiteral("\u2014\u2014\u2014\u2014");
    QTest::newRow("box-drawing line") << QStringLiteral("────");
    QTest::newRow("heavy box-drawing line") << QStringLiteral("━━━━");
}

void TestMessageWindow::runsOfLinesJoin()
{
    QFETCH(QString, run);
    show(QStringLiteral("9,1,n,") + run);
    // Some row is inked without a break from the first cell's middle to the
    // last one's: the run reads as one line, not as "一一一一".
    bool unbroken = false;
    for (int y = 0; y < 18 && !unbroken; ++y) {
        unbroken = true;
        for (int x = 8; x <= 16 * 3 + 8 && unbroken; ++x)
            unbroken = qGray(text().pixel(x, y)) < 160;
    }
    QVERIFY(unbroken);
    // The line stays inside its cells, as full-width glyphs do.
    QVERIFY(!inked(QRect(64, 0, 16, 18)));
}

void TestMessageWindow::clippedAtTheRightEdge()
{
    m_test->settings().typingSpeed = 1;
    show(QStringLiteral("9,1,n,") + QString(40, QChar(0x25A0)));
    QVERIFY(inked(QRect(544, 0, 16, 18)));
    QVERIFY(!inked(QRect(561, 0, 8, 81)));
    // Every character takes its pause, also those that are not drawn.
    QCOMPARE(m_test->sleeps.size(), size_t(40));
}

void TestMessageWindow::fifthLineShowsItsTopHalf()
{
    show(QStringLiteral("9,1,n,■,■,■,■,■,■"));
    for (int line = 0; line < 4; ++line)
        QVERIFY(inked(QRect(0, line * 18, 16, 16)));
    QVERIFY(inked(QRect(0, 72, 16, 9)));
    QCOMPARE(text().height(), 81);
}

void TestMessageWindow::emptyLineTakesNoPause()
{
    m_test->settings().typingSpeed = 0;
    show(QStringLiteral("9,1,n,ab,,cd"));
    QVERIFY(inked(QRect(0, 0, 32, 18)));
    QVERIFY(!inked(QRect(0, 18, 569, 18)));
    QVERIFY(inked(QRect(0, 36, 32, 18)));
    QCOMPARE(m_test->sleeps, (std::vector<int> { 50, 50, 50, 50 }));
}

void TestMessageWindow::secondMessageDrawsOverTheFirst()
{
    show(QStringLiteral("9,1,first,■■■"));
    const QImage before = text().copy(32, 0, 16, 18);
    show(QStringLiteral("9,1,second,ー"));
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("second"));
    // The new first cell replaces the old one; the third cell is untouched.
    QCOMPARE(text().copy(32, 0, 16, 18), before);
    QVERIFY(text().copy(0, 0, 16, 18) != before);
}

void TestMessageWindow::pacing_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("pause");
    QTest::newRow("fast") << 0 << 50;
    QTest::newRow("normal") << 1 << 100;
    QTest::newRow("slow") << 2 << 150;
    QTest::newRow("negative, from a hand-edited store") << -5 << 0;
}

void TestMessageWindow::pacing()
{
    QFETCH(int, speed);
    QFETCH(int, pause);
    m_test->settings().typingSpeed = static_cast<int16_t>(speed);
    const int yieldsBefore = m_test->doEventsCalls;
    show(QStringLiteral("9,1,n,abc,de"));
    QCOMPARE(m_test->sleeps, std::vector<int>(5, pause));
    // One yield after the name and one after every character.
    QCOMPARE(m_test->doEventsCalls - yieldsBefore, 1 + 5);
}

void TestMessageWindow::speedIsReadAtEveryCharacter()
{
    m_test->settings().typingSpeed = 2;
    m_test->onSleep = [this] { m_test->settings().typingSpeed = 3; };
    show(QStringLiteral("9,1,n,abcdef"));
    QCOMPARE(m_test->sleeps, std::vector<int> { 150 });
}

void TestMessageWindow::instantSpeedYieldsPerLine()
{
    const int yieldsBefore = m_test->doEventsCalls;
    show(QStringLiteral("9,1,n,abc,de,f"));
    QVERIFY(m_test->sleeps.empty());
    QCOMPARE(m_test->doEventsCalls - yieldsBefore, 1 + 3);
}

void TestMessageWindow::fixedLabelsShowTheirWholeCaption()
{
    // The stand-in fonts are wider than the design's: the labels of the
    // closing panel and the chapter caption must still show every letter.
    QWidget &panel = m_form->messageWindow().closingPanel();
    for (QLabel *label : panel.findChildren<QLabel *>()) {
        QVERIFY(!label->text().isEmpty());
        QVERIFY2(
            QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
    }
    m_test->settings().currentChapter = 5;
    show(QStringLiteral("D"));
    ClickableLabel &caption = m_form->messageWindow().chapterCaption();
    QCOMPARE(caption.text(), QStringLiteral("Epilogue"));
    QVERIFY(QFontMetrics(caption.font()).horizontalAdvance(caption.text()) <= caption.width());
}

void TestMessageWindow::namesAreShownAsTheyStand()
{
    m_test->settings().heroName = QStringLiteral("<b>ル</b>&amp;");
    show(QStringLiteral("9,1,＠,x"));
    QLabel &name = m_form->messageWindow().speakerLabel();
    QCOMPARE(name.text(), QStringLiteral("<b>ル</b>&amp;"));
    QCOMPARE(name.textFormat(), Qt::PlainText);
}

void TestMessageWindow::inputMethodCharactersDrawAsTheirCodePageForm()
{
    // The wave dash of a name typed on Linux looks like the one a story
    // written on Windows holds; a character with no CP932 form is a "?".
    show(QStringLiteral("9,1,n,\u301C"));
    const QImage typed = text().copy(0, 0, 16, 18);
    show(QStringLiteral("9,1,n,\uFF5E"));
    QCOMPARE(text().copy(0, 0, 16, 18), typed);
    show(QStringLiteral("9,1,n,\u00E9"));
    const QImage unknown = text().copy(0, 0, 16, 18);
    show(QStringLiteral("9,1,n,?"));
    QCOMPARE(text().copy(0, 0, 16, 18), unknown);
}

void TestMessageWindow::characterOutsideTheBmpTakesOneCell()
{
    // "𠮷" is one character of the name: one cell, one pause, drawn as the
    // name label shows it and not as the "?" of a character the code page
    // lacks.
    m_test->settings().typingSpeed = 1;
    m_test->settings().heroName = QStringLiteral("𠮷");
    show(QStringLiteral("9,1,＠,＠＠あ"));
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("𠮷"));
    QCOMPARE(m_test->sleeps.size(), size_t(3));
    const QImage glyph = text().copy(0, 0, 16, 18);
    QCOMPARE(text().copy(16, 0, 16, 18), glyph);
    QVERIFY(inked(QRect(32, 0, 16, 18)));
    QVERIFY(!inked(QRect(48, 0, 513, 81)));
    const auto [inkLeft, inkRight] = inkSpanOfFirstCell();
    QVERIFY2(inkRight - inkLeft >= 10, qPrintable(QStringLiteral("ink from %1 to %2").arg(inkLeft).arg(inkRight)));
    show(QStringLiteral("9,1,n,?"));
    QVERIFY(text().copy(0, 0, 16, 18) != glyph);

    // The 35th cell of a line holds the 35th character, whole.
    show(QStringLiteral("9,1,n,") + QString(33, QChar(0x3042)) + QStringLiteral("＠＠"));
    QCOMPARE(text().copy(33 * 16, 0, 16, 18), glyph);
    QCOMPARE(text().copy(34 * 16, 0, 16, 18), glyph);
}

void TestMessageWindow::controlCharacterDrawsNothingInItsCell_data()
{
    QTest::addColumn<QChar>("control");
    QTest::newRow("NUL") << QChar(0x00);
    QTest::newRow("escape") << QChar(0x1B);
    QTest::newRow("vertical tab") << QChar(0x0B);
    QTest::newRow("form feed") << QChar(0x0C);
    QTest::newRow("delete") << QChar(0x7F);
    QTest::newRow("next line") << QChar(0x85);
}

void TestMessageWindow::controlCharacterDrawsNothingInItsCell()
{
    QFETCH(QChar, control);
    m_test->settings().typingSpeed = 1;
    show(QStringLiteral("9,1,A") + control + QStringLiteral(",ab") + control + QStringLiteral("cd"));
    // Its cell stays blank, and it takes its cell and its pause.
    QVERIFY(inked(QRect(0, 0, 32, 18)));
    QVERIFY(!inked(QRect(32, 0, 16, 18)));
    QVERIFY(inked(QRect(48, 0, 32, 18)));
    QVERIFY(!inked(QRect(80, 0, 481, 81)));
    QCOMPARE(m_test->sleeps.size(), size_t(5));
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("A"));
}

void TestMessageWindow::lineNumbersAreSixteenBit()
{
    // The 1822nd line's top, 18 * 1821, no longer fits in 16 bits.
    show(QStringLiteral("9,1,n") + QString(1821, QLatin1Char(',')));
    try {
        m_form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("9,1,n") + QString(1822, QLatin1Char(','))));
        QFAIL("no overflow");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.kind(), ErrorKind::Overflow);
    }
}

QTEST_MAIN(TestMessageWindow)
#include "tst_messagewindow.moc"
