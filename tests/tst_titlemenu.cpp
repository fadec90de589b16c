// The title menu: which entries the stored progress unlocks, the hover
// images, and what each button opens.

#include "forms/clickablelabel.h"
#include "screens/chapterselect.h"
#include "screens/hoverbutton.h"
#include "screens/profilewindow.h"
#include "screens/readingwindow.h"
#include "screens/titlemenu.h"
#include "settings/settingsstore.h"
#include "stage/transparentdrawing.h"
#include "support/testprogram.h"

#include <memory>
#include <QHash>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Which buttons show their hover image, in the order of the buttons.
QStringList litButtons(TitleMenu &form)
{
    QStringList lit;
    // The list comes out in the order written here, not the order in which the buttons were lit,
    // so expected lists must follow it too. Lighting profile, New and End in that order still
    // gives New, End, profile.
    for (HoverButton *button : { &form.newGameButton(), &form.chapterSelectButton(), &form.endButton(),
             &form.versionButton(), &form.profileButton() }) {
        if (button->isHoverShown())
            lit << button->objectName();
    }
    return lit;
}

// Looks the button up by its object name among the form's children. A name that matches nothing
// stops the whole test program, because a reference has to be returned and QVERIFY, which expands
// to a bare return, cannot be used here. The form keeps ownership of the button.
HoverButton &buttonNamed(TitleMenu &form, const QString &name)
{
    auto *button = form.findChild<HoverButton *>(name);
    if (!button)
        qFatal("no button %s", qPrintable(name));
    return *button;
}

// Taken from the normal image, element 0, whose geometry stays valid while it is hidden, so a
// locked button's spot can still be aimed at. The point is relative to the element's parent, yet
// the callers use it as a position in the window, so both must share the same origin.
QPoint centreOf(HoverButton &button)
{
    return button.element(0).geometry().center();
}

// The picture file of a button's element, as the program carries it.
QImage pictureOf(const QString &button, int element)
{
    // A name without an entry gives an empty stem and so a path to no picture. The result is then
    // a null image, which is why the tests check for null before they compare: two null images
    // would count as equal.
    static const QHash<QString, QString> stems {
        { "newGameButton", "btn_new" },
        { "chapterSelectButton", "btn_load" },
        { "endButton", "btn_end" },
        { "versionButton", "btn_info" },
        { "profileButton", "btn_about" },
    };
    // For example, newGameButton with element 1 gives :/assets/btn_new_hover.gif, and with element
    // 0 :/assets/btn_new.gif.
    const QString file = QStringLiteral(":/assets/") + stems.value(button) + (element == 1 ? "_hover.gif" : ".gif");
    // Loaded as a pixmap and turned back into an image, because shownPicture also starts from a
    // pixmap. QImage equality compares the format as well as the pixels, so both sides should go
    // through the same conversion.
    return QPixmap(file).toImage();
}

// What an element shows on the screen: its pixmap, which must be the button's
// picture from the moment the element is visible.
QImage shownPicture(HoverButton &button, int element)
{
    // An element that has no pixmap yet gives a null image, which differs from the real picture
    // and so fails the comparison.
    return button.element(element).pixmap().toImage();
}

} // namespace

// Drives a real title menu window through simulated pointer and key events and checks what it
// lights, opens and stores. A test first writes the progress it needs to the store and then calls
// openTitleMenu, since loading reads it. What would open modally goes to the handler and list in
// TestProgram, so a test can look at the menu, or change the store, at the moment a window would
// be up.
class TestTitleMenu : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so stored
    // progress and recorded windows do not carry over from one row to the next.
    void init();
    // Runs after each row, also when a check in it has failed.
    void cleanup();

    void entriesFollowStoredProgress_data();
    void entriesFollowStoredProgress();
    void loadSetsKeyColourAndReadsSettings();

    void hoverImages_data();
    void hoverImages();
    void clickHidesHoverImagesBeforeOpening_data();
    void clickHidesHoverImagesBeforeOpening();
    void hiddenButtonCannotBeClicked();
    void visibleElementsShowTheirPictures();
    void entryUnlockedLaterShowsItsPicture();

    void versionText_data();
    void versionText();
    void versionBoxShowsBuildVersion();
    void windowManagerCloseEndsProgram();

    void newGameResetsAndRevealsAfterwards_data();
    void newGameResetsAndRevealsAfterwards();
    void chapterSelectRereadsProgress_data();
    void chapterSelectRereadsProgress();

    void keysLightButtons_data();
    void keysLightButtons();
    void keysPressTheLitButton_data();
    void keysPressTheLitButton();
    void newGameByKeysOnly();

private:
    // Loads and shows a fresh title menu over the current store.
    TitleMenu &openTitleMenu();
    void moveTo(const QString &target);
    // Presses keys as the keyboard does, each to the control that has the
    // focus then: "Tab Shift+Tab Down Return", or "pointer:<button>" for a
    // move of the pointer onto a button.
    void press(const QString &keys);

    // Declared before the form, which is built on its program, so that it is also destroyed after
    // the form when the members go in reverse order.
    std::unique_ptr<TestProgram> m_test;
    // Null until openTitleMenu has run. moveTo and press use it without a check, so a test has to
    // open the menu first.
    std::unique_ptr<TitleMenu> m_form;
    // Another top-level window, standing for the desktop beside the menu.
    std::unique_ptr<QWidget> m_elsewhere;
};

void TestTitleMenu::init()
{
    m_test = std::make_unique<TestProgram>();
}

void TestTitleMenu::cleanup()
{
    // The form was constructed with m_test's program, so it has to go before m_test does.
    m_elsewhere.reset();
    m_form.reset();
    m_test.reset();
}

TitleMenu &TestTitleMenu::openTitleMenu()
{
    m_form = std::make_unique<TitleMenu>(m_test->program);
    // Loading comes before showing and reads the settings, so whatever the test wants the menu to
    // see must be in the store by now.
    m_form->load();
    m_form->move(100, 100);
    m_form->show();
    // The pointer events below and in the tests are sent to the native window, so the test waits
    // until it is really on screen. Failure is fatal because this function must return a form.
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("the title menu was never exposed");
    // The pointer starts over the bare background. Where the previous test
    // left it, a move to the same spot would not count as a move at all.
    QTest::mouseMove(m_form->windowHandle(), QPoint(20, 20));
    return *m_form;
}

// Moves the pointer as the window system does, so that the event reaches
// whatever visible widget lies under it: a button's name, "bare" for a spot
// of the background, or "elsewhere" for another window.
void TestTitleMenu::moveTo(const QString &target)
{
    if (target == QLatin1String("elsewhere")) {
        // Created on first use and kept until cleanup, so a later "elsewhere" in the same test
        // goes to the same window.
        if (!m_elsewhere) {
            m_elsewhere = std::make_unique<QWidget>();
            m_elsewhere->setGeometry(600, 100, 200, 200);
            m_elsewhere->show();
            // In a helper, a failed QVERIFY leaves the helper alone: the test is marked as failed,
            // but its remaining lines still run.
            QVERIFY(QTest::qWaitForWindowExposed(m_elsewhere.get()));
        }
        QTest::mouseMove(m_elsewhere->windowHandle(), QPoint(50, 50));
        return;
    }
    // "bare" is the same point where openTitleMenu puts the pointer. Any other text has to be a
    // button's object name, or buttonNamed ends the run.
    const QPoint at = target == QLatin1String("bare") ? QPoint(20, 20) : centreOf(buttonNamed(*m_form, target));
    QTest::mouseMove(m_form->windowHandle(), at);
}

void TestTitleMenu::press(const QString &keys)
{
    for (const QString &token : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("pointer:"))) {
            // Drops the eight characters of "pointer:", so "pointer:endButton" moves onto
            // endButton.
            moveTo(token.mid(8));
            continue;
        }
        // QKeySequence parses the token, so "Shift+Tab" becomes the Tab key with the Shift
        // modifier. "Return" and "Enter" are two different keys, the second being the one on the
        // keypad.
        const QKeyCombination combination = QKeySequence(token)[0];
        // Looked up again for each token, because the key before it may have moved the focus.
        // Without a focused child the key goes to the form itself.
        QWidget *focus = m_form->focusWidget() ? m_form->focusWidget() : m_form.get();
        QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
    }
}

void TestTitleMenu::entriesFollowStoredProgress_data()
{
    QTest::addColumn<QString>("stored"); // a null text leaves the key missing
    QTest::addColumn<int>("chapter");
    QTest::addColumn<bool>("loadShown");
    QTest::addColumn<bool>("profileShown");

    // A missing key is expected to read as chapter 0, the same as a stored "0".
    QTest::newRow("nothing stored") << QString() << 0 << false << false;
    QTest::newRow("-1, a signed comparison") << QStringLiteral("-1") << -1 << false << false;
    QTest::newRow("0") << QStringLiteral("0") << 0 << false << false;
    QTest::newRow("1") << QStringLiteral("1") << 1 << true << false;
    QTest::newRow("3") << QStringLiteral("3") << 3 << true << false;
    // The profile is expected at exactly 5, while Load is expected from 1 upwards. That is why the
    // row with 7 shows Load but no profile.
    QTest::newRow("5, the epilogue reached") << QStringLiteral("5") << 5 << true << true;
    QTest::newRow("7, beyond the epilogue") << QStringLiteral("7") << 7 << true << false;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0 << false << false;
}

void TestTitleMenu::entriesFollowStoredProgress()
{
    QFETCH(QString, stored);
    QFETCH(int, chapter);
    QFETCH(bool, loadShown);
    QFETCH(bool, profileShown);
    // Tests for null rather than empty, so that a row can leave the key out altogether instead of
    // storing an empty text.
    if (!stored.isNull())
        m_test->store->write(settingskeys::kChapterNo, stored);

    TitleMenu &form = openTitleMenu();

    QCOMPARE(m_test->settings().currentChapter, chapter);
    QVERIFY(form.newGameButton().isNormalShown());
    QVERIFY(form.endButton().isNormalShown());
    QVERIFY(form.versionButton().isNormalShown());
    QCOMPARE(form.chapterSelectButton().isNormalShown(), loadShown);
    QCOMPARE(form.profileButton().isNormalShown(), profileShown);
    QCOMPARE(litButtons(form), QStringList());
    // Holds for the "abc" row as well: a value that is not a number falls back to 0 without an
    // error being reported.
    QVERIFY(m_test->errors.errors.empty());
}

void TestTitleMenu::loadSetsKeyColourAndReadsSettings()
{
    m_test->store->write(settingskeys::kCharaName, QStringLiteral("太郎"));
    m_test->store->write(settingskeys::kMessageTimer, QStringLiteral("10"));
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("2"));

    openTitleMenu();

    QCOMPARE(m_test->program.transparentDrawing.maskColor, kStageMaskColor);
    QCOMPARE(m_test->settings().heroName, QStringLiteral("太郎"));
    QCOMPARE(m_test->settings().autoAdvanceSeconds, 10);
    // This test stores no typing speed, so the value expected here is the default, unlike the
    // name, timer and chapter written above.
    QCOMPARE(m_test->settings().typingSpeed, 1);
    QCOMPARE(m_test->settings().currentChapter, 2);
    QCOMPARE(m_test->settings().replaying, 0);
}

void TestTitleMenu::hoverImages_data()
{
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QStringList>("lit");

    // Progress 5 is the value that makes all five buttons visible, so each of them can be reached
    // by the pointer.
    const QString all = QStringLiteral("5");
    QTest::newRow("over one button") << all << QStringList { "newGameButton" } << QStringList { "newGameButton" };
    QTest::newRow("twice over the same button, now over its hover image")
        << all << QStringList { "versionButton", "versionButton" } << QStringList { "versionButton" };
    // Moving straight from one button to the next does not put out the first one. The expected
    // names are in button order, not in the order of the moves.
    QTest::newRow("button to button keeps both") << all << QStringList { "profileButton", "newGameButton", "endButton" }
                                                 << QStringList { "newGameButton", "endButton", "profileButton" };
    QTest::newRow("out of the window keeps it")
        << all << QStringList { "chapterSelectButton", "elsewhere" } << QStringList { "chapterSelectButton" };
    // The trip to the other window changes nothing. It is the move over the menu's own background
    // that clears the two lit buttons.
    QTest::newRow("bare background hides them all")
        << all << QStringList { "newGameButton", "chapterSelectButton", "elsewhere", "bare" } << QStringList();
    QTest::newRow("lit again after the background")
        << all << QStringList { "newGameButton", "bare", "endButton" } << QStringList { "endButton" };
    // At progress 0 Load is hidden, so a move to its place reaches the form behind it and puts out
    // New as well.
    QTest::newRow("a locked button is bare background")
        << QStringLiteral("0") << QStringList { "newGameButton", "chapterSelectButton" } << QStringList();
}

void TestTitleMenu::hoverImages()
{
    QFETCH(QString, progress);
    QFETCH(QStringList, moves);
    QFETCH(QStringList, lit);
    m_test->store->write(settingskeys::kChapterNo, progress);
    TitleMenu &form = openTitleMenu();

    for (const QString &target : moves)
        moveTo(target);

    QCOMPARE(litButtons(form), lit);
}

void TestTitleMenu::clickHidesHoverImagesBeforeOpening_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opens"); // the window shown modally, if any
    QTest::addColumn<bool>("hidesHover");
    QTest::addColumn<bool>("ends");

    QTest::newRow("New") << QStringLiteral("newGameButton") << QStringLiteral("ReadingWindow") << true << false;
    QTest::newRow("Load") << QStringLiteral("chapterSelectButton") << QStringLiteral("ChapterSelect") << true << false;
    // The version button opens a message box and no modal form, so no window name is expected, yet
    // the hover images must still be gone by then.
    QTest::newRow("Version info") << QStringLiteral("versionButton") << QString() << true << false;
    QTest::newRow("profile") << QStringLiteral("profileButton") << QStringLiteral("ProfileWindow") << true << false;
    // End opens nothing, and the hover images are expected to stay as they were.
    QTest::newRow("End") << QStringLiteral("endButton") << QString() << false << true;
}

void TestTitleMenu::clickHidesHoverImagesBeforeOpening()
{
    QFETCH(QString, button);
    QFETCH(QString, opens);
    QFETCH(bool, hidesHover);
    QFETCH(bool, ends);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    TitleMenu &form = openTitleMenu();
    const QStringList everyButton { "newGameButton", "chapterSelectButton", "endButton", "versionButton",
        "profileButton" };
    // The lit buttons add up, because the pointer never rests on the bare background between them.
    // Five moves therefore light five buttons.
    for (const QString &name : everyButton)
        moveTo(name);
    // Makes sure there is something to hide. Without this check, the empty lists expected below
    // could come from a menu that never lit anything.
    QCOMPARE(litButtons(form), everyButton);

    // What was lit at the moment the next thing appeared on screen.
    std::optional<QStringList> litWhenOpened;
    // Called while the click is being handled, in place of a modal window waiting for the reader.
    // It captures local variables by reference, so it must not be called once this function has
    // returned.
    m_test->modal.handler = [&](FormWindow &) { litWhenOpened = litButtons(form); };
    m_test->program.dialogs.messageBox
        = [&](QWidget *, const QString &, const QString &) { litWhenOpened = litButtons(form); };

    HoverButton &clicked = buttonNamed(form, button);
    // Sent to the window and not to the button, so Qt picks the visible widget under the point, as
    // it does for a real click. Here that spot has a hover image showing.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(clicked));

    // The row's empty name stands for no window at all and must become an empty list, not a list
    // holding one empty text.
    QCOMPARE(m_test->modal.shown, opens.isEmpty() ? QStringList() : QStringList { opens });
    QCOMPARE(m_test->programEnded, ends);
    if (hidesHover) {
        // The optional tells "nothing appeared" apart from "something appeared with no button
        // lit", which an empty list alone could not.
        QVERIFY(litWhenOpened.has_value());
        QCOMPARE(*litWhenOpened, QStringList());
        QCOMPARE(litButtons(form), QStringList());
    } else {
        QCOMPARE(litButtons(form), everyButton);
    }
}

void TestTitleMenu::hiddenButtonCannotBeClicked()
{
    // Nothing is stored, so Load and the profile are hidden. Their elements keep their geometry
    // all the same, so the clicks land where the buttons would be.
    TitleMenu &form = openTitleMenu();

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.chapterSelectButton()));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.profileButton()));

    QCOMPARE(m_test->modal.shown, QStringList());
}

void TestTitleMenu::visibleElementsShowTheirPictures()
{
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    TitleMenu &form = openTitleMenu();
    const QStringList everyButton { "newGameButton", "chapterSelectButton", "endButton", "versionButton",
        "profileButton" };

    // Checked before the pointer touches a button, so the normal pictures must be there from
    // opening the menu and not from a hover.
    for (const QString &name : everyButton) {
        HoverButton &button = buttonNamed(form, name);
        QVERIFY2(!pictureOf(name, 0).isNull(), qPrintable(name));
        QCOMPARE(shownPicture(button, 0), pictureOf(name, 0));
    }
    // The buttons stay lit from one move to the next, so after this loop all five show their hover
    // pictures for the grab below.
    for (const QString &name : everyButton) {
        moveTo(name);
        HoverButton &button = buttonNamed(form, name);
        QVERIFY(button.isHoverShown());
        QVERIFY2(!pictureOf(name, 1).isNull(), qPrintable(name));
        QCOMPARE(shownPicture(button, 1), pictureOf(name, 1));
    }

    // The lit buttons are drawn with their hover pictures over the title
    // artwork, exactly where the buttons lie.
    const QImage screen = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QString &name : everyButton) {
        HoverButton &button = buttonNamed(form, name);
        const QRect area = button.element(1).geometry();
        // A new QImage holds undefined pixels, so it is filled before painting. Both sides of the
        // comparison are RGB32, because QImage equality also looks at the format.
        QImage alone(area.size(), QImage::Format_RGB32);
        alone.fill(Qt::black);
        {
            QPainter painter(&alone);
            // Builds the expected patch from the files alone: first the part of the title artwork
            // under the button, then the hover picture on top, so that the artwork shows through
            // wherever the picture is transparent.
            painter.drawImage(0, 0, QImage(QStringLiteral(":/assets/title.gif")).copy(area));
            painter.drawImage(0, 0, pictureOf(name, 1));
        }
        QCOMPARE(screen.copy(area), alone);
    }
}

void TestTitleMenu::entryUnlockedLaterShowsItsPicture()
{
    // Nothing is unlocked when the menu opens; the prologue's end unlocks the
    // chapter select, and the epilogue the profile, while the menu is shown.
    TitleMenu &form = openTitleMenu();
    QVERIFY(!form.chapterSelectButton().isNormalShown());
    // Stands in for a whole play-through: the progress reaches the store while the reading window
    // would be open, and the menu has to pick it up when that window is done.
    m_test->modal.handler = [&](FormWindow &) { m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5")); };

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.newGameButton()));

    // The click above returns after the handler has run and the menu has carried on, so no waiting
    // is needed before these checks.
    QVERIFY(form.chapterSelectButton().isNormalShown());
    QVERIFY(form.profileButton().isNormalShown());
    QCOMPARE(shownPicture(form.chapterSelectButton(), 0), pictureOf("chapterSelectButton", 0));
    QCOMPARE(shownPicture(form.profileButton(), 0), pictureOf("profileButton", 0));
    // The hover element has not been visible in this test before, so it too must have its picture
    // when shown for the first time.
    moveTo("profileButton");
    QCOMPARE(litButtons(form), QStringList { "profileButton" });
    QCOMPARE(shownPicture(form.profileButton(), 1), pictureOf("profileButton", 1));
}

void TestTitleMenu::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");

    QTest::newRow("1.0.1") << 1 << 0 << 1 << QStringLiteral("Veldrana Ver.1.01");
    // Only the first two numbers have a dot between them: 2, 3 and 10 give "2.310".
    QTest::newRow("minor and revision run together") << 2 << 3 << 10 << QStringLiteral("Veldrana Ver.2.310");
    // The revision gets no leading zero: 1, 10 and 0 give "1.100".
    QTest::newRow("no padding") << 1 << 10 << 0 << QStringLiteral("Veldrana Ver.1.100");
}

void TestTitleMenu::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    QCOMPARE(versionBoxText(major, minor, revision), text);
}

void TestTitleMenu::versionBoxShowsBuildVersion()
{
    TitleMenu &form = openTitleMenu();

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.versionButton()));

    // An entry holds the two texts of a message box, joined by a bar. The second is what
    // versionBoxText gives for 1, 0 and 1.
    QCOMPARE(m_test->messageBoxes, QStringList { QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報|Veldrana Ver.1.01") });
    QVERIFY(!m_test->programEnded);
}

void TestTitleMenu::windowManagerCloseEndsProgram()
{
    TitleMenu &form = openTitleMenu();

    // close() sends the form a close event, as closing it from its window frame does, without
    // going through the End button.
    form.close();

    QVERIFY(m_test->programEnded);
}

void TestTitleMenu::newGameResetsAndRevealsAfterwards_data()
{
    QTest::addColumn<QString>("before"); // a null text leaves the key missing
    QTest::addColumn<QString>("written"); // what the game stores, if anything
    QTest::addColumn<int>("chapter");
    QTest::addColumn<bool>("loadShown");
    QTest::addColumn<bool>("profileShown");

    // With both texts null, the store has no progress before or after the game, so the chapter
    // ends at 0 and nothing is revealed.
    QTest::newRow("closed during the prologue") << QString() << QString() << 0 << false << false;
    QTest::newRow("prologue finished") << QString() << QStringLiteral("1") << 1 << true << false;
    QTest::newRow("epilogue reached") << QStringLiteral("3") << QStringLiteral("5") << 5 << true << true;
    // The chapter in memory follows the store down from 5 to 1, but the profile, shown since the
    // menu opened, stays visible. Coming back from a game reveals entries and does not hide them.
    QTest::newRow("progress lowered hides nothing") << QStringLiteral("5") << QStringLiteral("1") << 1 << true << true;
}

void TestTitleMenu::newGameResetsAndRevealsAfterwards()
{
    QFETCH(QString, before);
    QFETCH(QString, written);
    QFETCH(int, chapter);
    QFETCH(bool, loadShown);
    QFETCH(bool, profileShown);
    if (!before.isNull())
        m_test->store->write(settingskeys::kChapterNo, before);
    // These stored values differ from the defaults expected in the game, so the checks below can
    // tell a reset from settings that were simply loaded.
    m_test->store->write(settingskeys::kMessageSpeed, QStringLiteral("3"));
    m_test->store->write(settingskeys::kCharaName, QStringLiteral("太郎"));
    TitleMenu &form = openTitleMenu();
    // A replay left its marks in memory before the new game.
    m_test->settings().replaying = 1;
    // Set after the menu has loaded, because loading reads the settings and could replace them.
    m_test->settings().soundEffects = 0;

    std::optional<ReaderSettings> inGame;
    // Copies the settings before it writes to the store, so inGame shows the state a new game
    // starts with and not what the menu reads back later. If the window is of another type,
    // QVERIFY leaves just the handler, and inGame stays empty for the check after the click.
    m_test->modal.handler = [&](FormWindow &window) {
        QVERIFY(qobject_cast<ReadingWindow *>(&window));
        inGame = m_test->settings();
        if (!written.isNull())
            m_test->store->write(settingskeys::kChapterNo, written);
    };

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.newGameButton()));

    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReadingWindow") });
    QVERIFY(inGame.has_value());
    // Zero also in the rows that had 3 or 5 stored: a new game starts at the beginning whatever
    // the progress was.
    QCOMPARE(inGame->currentChapter, 0);
    QCOMPARE(inGame->replaying, 0);
    QCOMPARE(inGame->heroName, QStringLiteral("ルシファー"));
    QCOMPARE(inGame->typingSpeed, 1);
    QCOMPARE(inGame->advanceMode, 0);
    QCOMPARE(inGame->autoAdvanceSeconds, 3);
    QCOMPARE(inGame->soundEffects, 1);
    // The reset is in memory only.
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, {}), QStringLiteral("3"));

    // By now the menu has read the chapter from the store again. In the epilogue row it goes from
    // 3 on opening, to 0 in the game, to 5 here.
    QCOMPARE(m_test->settings().currentChapter, chapter);
    QCOMPARE(form.chapterSelectButton().isNormalShown(), loadShown);
    QCOMPARE(form.profileButton().isNormalShown(), profileShown);
}

void TestTitleMenu::chapterSelectRereadsProgress_data()
{
    QTest::addColumn<QString>("written"); // what a replay stores, if anything
    QTest::addColumn<int>("chapter");
    QTest::addColumn<bool>("profileShown");

    // Even when the replay stores nothing, the chapter must come back as 3. The handler leaves 2
    // in memory, so a menu that did not read the store again would show up here.
    QTest::newRow("nothing new") << QString() << 3 << false;
    QTest::newRow("ran on to chapter 4") << QStringLiteral("4") << 4 << false;
    QTest::newRow("ran on into the epilogue") << QStringLiteral("5") << 5 << true;
}

void TestTitleMenu::chapterSelectRereadsProgress()
{
    QFETCH(QString, written);
    QFETCH(int, chapter);
    QFETCH(bool, profileShown);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("3"));
    TitleMenu &form = openTitleMenu();
    m_test->modal.handler = [&](FormWindow &window) {
        QVERIFY(qobject_cast<ChapterSelect *>(&window));
        // The chapter select leaves the chapter it last started behind.
        m_test->settings().currentChapter = 2;
        if (!written.isNull())
            m_test->store->write(settingskeys::kChapterNo, written);
    };

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form.chapterSelectButton()));

    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ChapterSelect") });
    QCOMPARE(m_test->settings().currentChapter, chapter);
    QVERIFY(form.chapterSelectButton().isNormalShown());
    QCOMPARE(form.profileButton().isNormalShown(), profileShown);
}

void TestTitleMenu::keysLightButtons_data()
{
    QTest::addColumn<QString>("stored"); // the stored progress
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("lit");

    // The menu opens with the focus on New and nothing lit; the first key
    // moves on from New, so that a reader who counts keys lands where meant.
    const QStringList newGame { QStringLiteral("newGameButton") };
    const QStringList end { QStringLiteral("endButton") };
    // The keys go round in the order New, Load, End, version, profile and skip whatever is hidden.
    // At progress 0, one Tab from New therefore reaches End.
    QTest::newRow("first Tab moves on from New, over the locked Load") << "0"
                                                                       << "Tab" << end;
    QTest::newRow("first Shift+Tab goes back round to the profile") << "5"
                                                                    << "Shift+Tab" << QStringList { "profileButton" };
    // Three buttons are visible at progress 0, so three Tabs go to End, the version button and
    // back to New.
    QTest::newRow("Tab goes round") << "0"
                                    << "Tab Tab Tab" << newGame;
    QTest::newRow("Load once unlocked") << "1"
                                        << "Tab" << QStringList { "chapterSelectButton" };
    QTest::newRow("Shift+Tab back round past the locked profile") << "1"
                                                                  << "Shift+Tab" << QStringList { "versionButton" };
    QTest::newRow("Tab and Shift+Tab come back to New") << "5"
                                                        << "Tab Shift+Tab" << newGame;
    // Down goes to End, Down again to the version button, and Up returns to End.
    QTest::newRow("arrows down and up") << "0"
                                        << "Down Down Up" << end;
    // With all five visible, Right goes to Load, End and the version button in turn, and Left
    // steps back to End.
    QTest::newRow("arrows right and left") << "5"
                                           << "Right Right Right Left" << end;
    // Keys light one button at a time, also after the pointer left two lit.
    QTest::newRow("on from the button the pointer lit last")
        << "5"
        << "pointer:newGameButton pointer:endButton Tab" << QStringList { "versionButton" };
    QTest::newRow("pointer over the bare window after keys") << "0"
                                                             << "Tab pointer:endButton pointer:bare" << QStringList();
}

void TestTitleMenu::keysLightButtons()
{
    QFETCH(QString, stored);
    QFETCH(QString, keys);
    QFETCH(QStringList, lit);
    m_test->store->write(settingskeys::kChapterNo, stored);
    TitleMenu &form = openTitleMenu();
    press(keys);
    QCOMPARE(litButtons(form), lit);
    // The focus goes with the lit button, for a screen reader to name it.
    if (!lit.isEmpty())
        QCOMPARE(form.focusWidget(), &buttonNamed(form, lit.back()).element(0));
    // Moving through the menu must not open anything by itself.
    QCOMPARE(m_test->modal.shown, QStringList());
}

void TestTitleMenu::keysPressTheLitButton_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("opens"); // the window shown modally, if any
    QTest::addColumn<int>("messageBoxes");
    QTest::addColumn<bool>("ends");

    // New has the focus from the start although it is not lit, so Return works without a key to
    // light it first.
    QTest::newRow("Enter before any key presses the focused New") << "0"
                                                                  << "Return"
                                                                  << "ReadingWindow" << 0 << false;
    QTest::newRow("Space on Load") << "3"
                                   << "Tab Space"
                                   << "ChapterSelect" << 0 << false;
    QTest::newRow("keypad Enter on the profile") << "5"
                                                 << "Shift+Tab Enter"
                                                 << "ProfileWindow" << 0 << false;
    // At progress 0 the first Tab reaches End and the second the version button, which answers
    // with one message box and no window.
    QTest::newRow("Enter on the version box") << "0"
                                              << "Tab Tab Return"
                                              << "" << 1 << false;
    QTest::newRow("Enter on End") << "0"
                                  << "Tab Return"
                                  << "" << 0 << true;
    QTest::newRow("Enter on the button the pointer lit") << "0"
                                                         << "Tab pointer:endButton Return"
                                                         << "" << 0 << true;
    // Tab has lit Load by then, so this row shows that Escape neither presses the lit button nor
    // ends the program.
    QTest::newRow("Escape presses nothing") << "5"
                                            << "Tab Escape"
                                            << "" << 0 << false;
}

void TestTitleMenu::keysPressTheLitButton()
{
    QFETCH(QString, stored);
    QFETCH(QString, keys);
    QFETCH(QString, opens);
    QFETCH(int, messageBoxes);
    QFETCH(bool, ends);
    m_test->store->write(settingskeys::kChapterNo, stored);
    openTitleMenu();
    press(keys);
    QCOMPARE(m_test->modal.shown, opens.isEmpty() ? QStringList() : QStringList { opens });
    QCOMPARE(m_test->messageBoxes.size(), messageBoxes);
    QCOMPARE(m_test->programEnded, ends);
}

void TestTitleMenu::newGameByKeysOnly()
{
    // All five buttons must be visible, or the five Tabs below would not end on New.
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    TitleMenu &form = openTitleMenu();
    QStringList litWhenOpened;
    m_test->modal.handler = [&](FormWindow &window) {
        QVERIFY(qobject_cast<ReadingWindow *>(&window));
        litWhenOpened = litButtons(form);
    };
    // Round the menu once and back to New, then Enter.
    press(QStringLiteral("Tab Tab Tab Tab Tab Return"));
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReadingWindow") });
    // The key presses New as a click does: every hover image goes first.
    QCOMPARE(litWhenOpened, QStringList());
    // The handler stores nothing, so the chapter is back at the stored 5 once the game is closed,
    // although a new game resets it in memory.
    QCOMPARE(m_test->settings().currentChapter, 5);
}

// Creates the QApplication that widgets need and runs the private slots, with each _data slot
// supplying the rows for the test of the same name. The moc file is included after it because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTitleMenu)
#include "tst_titlemenu.moc"
