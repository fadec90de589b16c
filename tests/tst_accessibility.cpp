// What a screen reader learns of each window: the names and roles of the
// controls, the message area's text, and the text insertions that tell of
// each new message, caption and closing panel.

#include "engine/readingtimers.h"
#include "engine/texthistory.h"
#include "forms/clickablelabel.h"
#include "forms/focusmark.h"
#include "forms/surfaceview.h"
#include "screens/chapterselect.h"
#include "screens/heronamedialog.h"
#include "screens/hoverbutton.h"
#include "screens/profilewindow.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/selfvoicing.h"
#include "screens/texthistoryview.h"
#include "screens/titlemenu.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "support/readerfixture.h"

#include <cmath>
#include <memory>
#include <private/qguiapplication_p.h>
#include <QAccessible>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QScrollBar>
#include <QtTest>

namespace {

// One event raised for a screen reader, as the update handler saw it.
struct RecordedEvent {
    QAccessible::Event type;
    QString objectName;
    // For a TextInserted event this holds the inserted text instead, since recordEvent overwrites
    // the name there.
    QString name; // the object's accessible name when the event came
};

// Global because Qt's update handler is a plain function pointer and can carry no state. init()
// empties it before each test or data row, and some tests empty it again midway to look at later
// events alone.
std::vector<RecordedEvent> g_events;

// Copies out what the tests compare, because the event and its interface are valid just for the
// length of the call.
void recordEvent(QAccessibleEvent *event)
{
    // An event need not belong to a QObject; the recorded object name is then empty and matches no
    // lookup by name.
    QObject *object = event->object();
    QAccessibleInterface *face = event->accessibleInterface();
    QString text = face ? face->text(QAccessible::Name) : QString();
    // The type check is what makes the cast right: Qt raises TextInserted with a
    // QAccessibleTextInsertEvent. The name read above gives way to the inserted text.
    if (event->type() == QAccessible::TextInserted)
        text = static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
    g_events.push_back({ event->type(), object ? object->objectName() : QString(), text });
}

// The texts inserted into an object, in order: what a screen reader speaks
// of a focused terminal.
QStringList insertedInto(const QString &objectName)
{
    QStringList texts;
    for (const RecordedEvent &event : g_events) {
        // The type must be checked as well as the object, since for other event types the name
        // field holds the accessible name and not spoken text.
        if (event.type == QAccessible::TextInserted && event.objectName == objectName)
            texts << event.name;
    }
    return texts;
}

// What the message area has announced since g_events was last cleared, in order. The tests compare
// the whole list, so an extra or doubled announcement fails them as a lost one does.
QStringList announcements()
{
    return insertedInto(QStringLiteral("messageText"));
}

// Ends the test program when the widget or its interface is missing. QVERIFY cannot be used here,
// as it leaves the function with a plain return and this one returns a value. The interface
// belongs to Qt's own cache, so callers must not delete it.
QAccessibleInterface *faceOf(QWidget *widget)
{
    if (!widget)
        qFatal("no such widget");
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return face;
}

// Gives a marker text rather than failing when there is no text interface, so that the caller's
// QCOMPARE shows what was wrong.
QString textOf(QAccessibleInterface *face)
{
    QAccessibleTextInterface *text = face->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

// Shows the reading window and opens its chapter, which reads to the
// first stop.
void openAtTheFirstStop(TestProgram &test, ReadingWindow &form)
{
    // The chapter file and the current chapter must be in place before this call. The opening
    // timer is fired by hand, and the callers compare announcements as soon as this returns, so
    // the reading up to the first stop has to happen within fire().
    form.load();
    form.show();
    test.timers.timer(readingtimers::kOpening).fire();
}

} // namespace

// QtTest runs initTestCase() once, then init() and cleanup() round every test function and every
// row of its data. Each row thus gets a new TestProgram; what lasts from one to the next is the
// update handler and the platform's active accessibility.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleMenuButtons_data();
    void titleMenuButtons();
    void titleMenuPressAction();
    void settingsOptionsInNamedGroups_data();
    void settingsOptionsInNamedGroups();
    void windowButtonsCarryTheirCaptions_data();
    void windowButtonsCarryTheirCaptions();
    void stageAndMessageArea();
    void windowsWorkByTabAndEnter_data();
    void windowsWorkByTabAndEnter();
    void delayTakesTheFocusAndTheArrows();
    void focusedControlsShowAMark_data();
    void focusedControlsShowAMark();

    void messagesAreAnnounced();
    void repeatedMessageIsAnnouncedAgain();
    void captionAndClosingPanelAreAnnounced();
    void linesThatDoNotWaitAreAnnounced();
    void historySpeaksTheChosenEntry();
    void historyKeepsTheFocusAndTellsThePageKeys();
    void notesStandBeforeTheMessage();
    void windowsAreFramesAndDialogs();
    void focusToldLastIsTheControls_data();
    void focusToldLastIsTheControls();

private:
    // Outlives the windows built on its program: they are locals of the test functions, destroyed
    // before cleanup() resets this pointer, also when a failed check returns early.
    std::unique_ptr<TestProgram> m_test;
};

void TestAccessibility::initTestCase()
{
    FormWindow::installKeyPreview();
    // The handler is one for the whole process, so it is installed here and not for each test.
    QAccessible::installUpdateHandler(recordEvent);
    // Qt tells the handler of nothing until a screen reader is there.
    // Qt tells the handler of nothing until a screen reader is there, and
    // only the platform's own accessibility can say that one is.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    // A skip in initTestCase() skips the whole test class, since without platform accessibility no
    // event would be recorded.
    if (!platform)
        QSKIP("The platform has no accessibility");
    platform->setActive(true);
    // Checked here because with accessibility inactive the later tests would fail with empty lists
    // that say nothing of the cause.
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::init()
{
    m_test = std::make_unique<TestProgram>();
    resetSettings(m_test->settings());
    // Set after the reset, so that the reset cannot undo it.
    // historyKeepsTheFocusAndTellsThePageKeys chooses another speed for itself.
    m_test->settings().typingSpeed = 3;
    // Cleared last, so that events raised while the program is set up do not count for the test.
    g_events.clear();
}

void TestAccessibility::cleanup()
{
    m_test.reset();
}

// The first column is the object name of a HoverButton, the second the accessible name its normal
// image must carry.
void TestAccessibility::titleMenuButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("new game") << "newGameButton"
                              << "New";
    QTest::newRow("chapter select") << "chapterSelectButton"
                                    << "Load";
    QTest::newRow("end") << "endButton"
                         << "End";
    QTest::newRow("version box") << "versionButton"
                                 << "Version info";
    // No hero name is stored for this row, so the name expected is the one that holds after the
    // settings reset.
    QTest::newRow("profile") << "profileButton"
                             << "About ルシファー";
    // The profile is named after the hero by the name the reader gave him.
    QTest::newRow("profile of a renamed hero") << "profileButton"
                                               << "About ジン";
}

void TestAccessibility::titleMenuButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    // Stored before the menu is made and loaded, as is the hero name below.
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    // The expected name decides whether a hero name is stored: "About ジン" ends with ジン and stores
    // it, while "About ルシファー" does not and keeps the default.
    if (name.endsWith(QStringLiteral("ジン")))
        writeHeroName(*m_test->store, QStringLiteral("ジン"));
    TitleMenu form(m_test->program);
    form.load();
    form.show();
    QCOMPARE(faceOf(&form)->text(QAccessible::Name), QStringLiteral("Veldrana"));
    HoverButton *entry = form.findChild<HoverButton *>(button);
    QVERIFY(entry);
    // A HoverButton is two elements: 0 is the normal image, which stands for the button, and 1 is
    // the hover image laid over it.
    QAccessibleInterface *normal = faceOf(&entry->element(0));
    QCOMPARE(normal->role(), QAccessible::Button);
    QCOMPARE(normal->text(QAccessible::Name), name);
    // Focusable, visible and with a press action: lacking one of these, a screen reader could name
    // the button but not reach or press it.
    QVERIFY(normal->state().focusable);
    QVERIFY(!normal->state().invisible);
    QVERIFY(normal->actionInterface());
    QVERIFY(normal->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The hover image doubles the button and must not be read as another.
    entry->showHover();
    QAccessibleInterface *hover = faceOf(&entry->element(1));
    QVERIFY(hover->state().invisible);
    QCOMPARE(hover->role() == QAccessible::Button, false);
    // With a focus policy of its own the hover image would be a second Tab stop for the same
    // entry.
    QCOMPARE(entry->element(1).focusPolicy(), Qt::NoFocus);
}

void TestAccessibility::titleMenuPressAction()
{
    TitleMenu form(m_test->program);
    form.load();
    form.show();
    // Must be set before the press, since the reading window is shown modally from within the
    // action. Unloading it at once lets the action return.
    m_test->modal.handler = [](FormWindow &window) { window.unload(); };
    QAccessibleInterface *newGame = faceOf(&form.newGameButton().element(0));
    // Presses by way of the accessibility interface, as a screen reader does, with no mouse or key
    // event. The check follows directly, so the window has to open within this call.
    newGame->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReadingWindow") });
}

// Each row gives the option's object name, its own accessible name and the name of the group that
// must hold it.
void TestAccessibility::settingsOptionsInNamedGroups_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("group");
    QTest::newRow("fastest") << "speedOption3"
                             << "最速"
                             << "表示スピード";
    QTest::newRow("slow") << "speedOption2"
                          << "遅い"
                          << "表示スピード";
    QTest::newRow("manual") << "advanceModeOption0"
                            << "マニュアル"
                            << "表示モード";
    QTest::newRow("auto") << "advanceModeOption1"
                          << "オート"
                          << "表示モード";
    QTest::newRow("sound on") << "soundOption0"
                              << "ON"
                              << "サウンド";
    QTest::newRow("sound off") << "soundOption1"
                               << "OFF"
                               << "サウンド";
}

void TestAccessibility::settingsOptionsInNamedGroups()
{
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QFETCH(QString, group);
    ReaderSettingsDialog dialog(m_test->program);
    dialog.load();
    dialog.show();
    // An option name that finds no widget ends the program in faceOf, which takes the null
    // pointer.
    QAccessibleInterface *face = faceOf(dialog.findChild<QWidget *>(option));
    QCOMPARE(face->role(), QAccessible::RadioButton);
    QCOMPARE(face->text(QAccessible::Name), caption);
    // The parent in the accessibility tree has to be the group itself. An option called "ON" says
    // nothing alone; the reader learns from the group name サウンド what is on.
    QAccessibleInterface *container = face->parent();
    QVERIFY(container);
    QCOMPARE(container->role(), QAccessible::Grouping);
    QCOMPARE(container->text(QAccessible::Name), group);
}

// The role is passed as an int, and QFETCH must name that same type or the fetch fails.
void TestAccessibility::windowButtonsCarryTheirCaptions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("chapter 1") << "ChapterSelect"
                               << "chapterButton0" << int(QAccessible::Button) << "Chapter 1";
    // The object names count from 0, so chapterButton0 is "Chapter 1" and chapterButton4 is the
    // fifth, which is called "Epilogue" and not "Chapter 5".
    QTest::newRow("epilogue") << "ChapterSelect"
                              << "chapterButton4" << int(QAccessible::Button) << "Epilogue";
    QTest::newRow("back") << "ChapterSelect"
                          << "backButton" << int(QAccessible::Button) << "BACK";
    QTest::newRow("settings OK") << "ReaderSettingsDialog"
                                 << "okButton" << int(QAccessible::Button) << "OK";
    // A scroll bar shows no text of its own, so its name has to be given to it; without one a
    // reader would hear a bare number.
    QTest::newRow("delay") << "ReaderSettingsDialog"
                           << "delayScrollBar" << int(QAccessible::ScrollBar) << "オートの秒数";
    QTest::newRow("profile CLOSE") << "ProfileWindow"
                                   << "closeButton" << int(QAccessible::Button) << "CLOSE";
    QTest::newRow("name OK") << "HeroNameDialog"
                             << "okButton" << int(QAccessible::Button) << "OK";
    // The edit box is expected to be named by the prompt. The text is the same one the test sets
    // on the dialog's label, and the two must be changed together.
    QTest::newRow("name box") << "HeroNameDialog"
                              << "nameEdit" << int(QAccessible::EditableText) << "彼の名前を入力してください";
}

void TestAccessibility::windowButtonsCarryTheirCaptions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    // The rows ask for chapters up to the fifth button, so the stored chapter is 5 before the
    // window is made.
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    std::unique_ptr<FormWindow> form;
    // A row for a new window needs a branch of its own here, as the last one takes every other
    // name for the hero name dialog.
    if (window == QLatin1String("ChapterSelect"))
        form = std::make_unique<ChapterSelect>(m_test->program);
    else if (window == QLatin1String("ReaderSettingsDialog"))
        form = std::make_unique<ReaderSettingsDialog>(m_test->program);
    else if (window == QLatin1String("ProfileWindow"))
        form = std::make_unique<ProfileWindow>(m_test->program);
    else {
        // Held by its own type first, because promptLabel() is not reached through the FormWindow
        // pointer, and then moved into the common one.
        auto dialog = std::make_unique<HeroNameDialog>(m_test->program);
        // The caller gives the prompt, as the reading window does.
        dialog->promptLabel().setText(QStringLiteral("彼の名前を入力してください"));
        form = std::move(dialog);
    }
    form->load();
    form->show();
    QWidget *widget = form->findChild<QWidget *>(control);
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface *face = faceOf(widget);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), name);
    // Asked of buttons alone; the scroll bar and the edit box are checked by role and name.
    if (face->role() == QAccessible::Button)
        QVERIFY(face->state().focusable);
    // None of these windows has a title bar; the screen reader still names it.
    QVERIFY(!faceOf(form.get())->text(QAccessible::Name).isEmpty());
}

// The keys are key names parted by single spaces and sent in order. The last two columns tell
// which chapter a reading window was opened for and whether the window under test is unloaded
// afterwards.
void TestAccessibility::windowsWorkByTabAndEnter_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("chapterStarted"); // 0 for none
    QTest::addColumn<bool>("closes");

    // No Tab comes first, so this row also shows that the window opens with the focus on chapter
    // 1. The selection stays open behind the reading window, hence false for closes.
    QTest::newRow("chapter select: Enter starts chapter 1") << "ChapterSelect"
                                                            << "Return" << 1 << false;
    QTest::newRow("chapter select: Tab to chapter 2") << "ChapterSelect"
                                                      << "Tab Return" << 2 << false;
    // With chapter 2 stored the order is chapter 1, chapter 2, BACK, so two Tabs reach BACK. The
    // row uses Enter, the keypad's key, where the others use Return; Qt has a separate code for
    // each.
    QTest::newRow("chapter select: Tab to BACK") << "ChapterSelect"
                                                 << "Tab Tab Enter" << 0 << true;
    QTest::newRow("profile: Enter on CLOSE") << "ProfileWindow"
                                             << "Return" << 0 << true;
    // The focus starts in the name box, so one Tab reaches OK.
    QTest::newRow("hero name: Tab to OK, Enter") << "HeroNameDialog"
                                                 << "Tab Return" << 0 << true;
    // The second of the four Tabs lands on the delay scroll bar, as delayTakesTheFocusAndTheArrows
    // checks, and the fourth on OK. A control added between them changes the count here.
    QTest::newRow("settings: Tab to OK, Enter") << "ReaderSettingsDialog"
                                                << "Tab Tab Tab Tab Return" << 0 << true;
    // The ways out by keys: Escape as BACK; Enter as OK, the one way out.
    QTest::newRow("chapter select: Escape goes back") << "ChapterSelect"
                                                      << "Escape" << 0 << true;
    QTest::newRow("settings: Enter on an option presses OK") << "ReaderSettingsDialog"
                                                             << "Return" << 0 << true;
    // Here the key must have no effect: the dialog is still loaded after it.
    QTest::newRow("settings: Escape does not close") << "ReaderSettingsDialog"
                                                     << "Escape" << 0 << false;
}

namespace {

// The relative luminance and the contrast ratio of WCAG 2.
double luminance(QRgb pixel)
{
    // Turns an sRGB channel of 0 to 255 into linear light from 0 to 1, with a straight piece for
    // the darkest values: 10 gives 0.0392, which is below 0.04045, and so 0.0392 / 12.92, about
    // 0.003.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white comes to 1 and black to 0.
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The order of the colours does not matter, as the lighter one is always put on top. Black and
// white give 1.05 / 0.05 = 21, equal colours give 1.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The other control must lie clear of the first. Its own mark shows in the second picture and
// would spoil the measurement if it reached the ring.
void TestAccessibility::focusedControlsShowAMark_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("other"); // where the focus goes instead
    QTest::newRow("settings option") << "ReaderSettingsDialog"
                                     << "speedOption1"
                                     << "okButton";
    QTest::newRow("chapter button") << "ChapterSelect"
                                    << "chapterButton0"
                                    << "backButton";
}

void TestAccessibility::focusedControlsShowAMark()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, other);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("2"));
    std::unique_ptr<FormWindow> form;
    if (window == QLatin1String("ChapterSelect"))
        form = std::make_unique<ChapterSelect>(m_test->program);
    else
        form = std::make_unique<ReaderSettingsDialog>(m_test->program);
    form->load();
    form->show();
    // A widget takes the keyboard focus only in an active window, so without this wait both
    // pictures could show no mark at all.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *marked = form->findChild<QWidget *>(control);
    QVERIFY(marked);
    // The control's place in the form's coordinates, used below as pixel positions in the grabbed
    // pictures. That holds while one logical pixel is one picture pixel.
    const QRect place(marked->mapTo(form.get(), QPoint(0, 0)), marked->size());
    // Gives the focus for the reason a Tab press would, as the mark is there for those who work by
    // keys.
    marked->setFocus(Qt::TabFocusReason);
    const QImage focused = form->grab().toImage();
    form->findChild<QWidget *>(other)->setFocus(Qt::TabFocusReason);
    // Both pictures are of the same window with nothing but the focus moved, so what differs round
    // the control is its mark.
    const QImage unfocused = form->grab().toImage();
    // All round the control, at least 2 pixels of the ring's depth differ
    // between the focused and the other state by 3:1 or more.
    const int depth = FocusMark::kOuterWidth + FocusMark::kInnerWidth;
    // Counts, along a line going inwards from a point on the outer edge, the pixels whose two
    // states differ by at least 3:1. The result is between 0 and depth.
    const auto strongPixels = [&](QPoint point, QPoint inwards) {
        int strong = 0;
        for (int step = 0; step < depth; ++step) {
            const QPoint at = point + inwards * step;
            if (contrast(focused.pixel(at), unfocused.pixel(at)) >= 3.0)
                ++strong;
        }
        return strong;
    };
    // The rectangle whose edges the scan starts from. QRect's right and bottom are the last pixels
    // inside: with a depth of 4, a control over x 100 to 149 gives 96 to 152.
    const QRect outer = place.adjusted(-depth, -depth, depth - 1, depth - 1);
    // Starts at the most strongPixels can return, so the first weaker place lowers it.
    int weakest = depth;
    // Top and bottom edges in one pass, each walked towards the control. The corners are left out
    // by starting and ending depth pixels in: for 96 to 152 and a depth of 4, x runs from 100 to
    // 148.
    for (int x = outer.left() + depth; x <= outer.right() - depth; ++x) {
        weakest = std::min(weakest, strongPixels(QPoint(x, outer.top()), QPoint(0, 1)));
        weakest = std::min(weakest, strongPixels(QPoint(x, outer.bottom()), QPoint(0, -1)));
    }
    for (int y = outer.top() + depth; y <= outer.bottom() - depth; ++y) {
        weakest = std::min(weakest, strongPixels(QPoint(outer.left(), y), QPoint(1, 0)));
        weakest = std::min(weakest, strongPixels(QPoint(outer.right(), y), QPoint(-1, 0)));
    }
    // The minimum over all four sides, so a single gap in the ring fails the test however strong
    // the rest is.
    const int least = weakest;
    QVERIFY2(least >= 2, qPrintable(QStringLiteral("only %1 pixels of the ring stand out somewhere").arg(least)));
}

void TestAccessibility::delayTakesTheFocusAndTheArrows()
{
    ReaderSettingsDialog dialog(m_test->program);
    dialog.load();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *delay = dialog.findChild<QScrollBar *>(QStringLiteral("delayScrollBar"));
    // Sent to the window and not to a widget, so that the key finds its way to the focused control
    // as a real one would.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QCOMPARE(dialog.focusWidget(), delay);
    // Read first, so that the test does not depend on the default delay. The value must lie below
    // the maximum, or Down could not add 1.
    const int before = delay->value();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
    QCOMPARE(delay->value(), before + 1);
    // What a screen reader reads is the value interface, which has to follow the scroll bar after
    // the key.
    QAccessibleValueInterface *value = faceOf(delay)->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), before + 1);
}

void TestAccessibility::windowsWorkByTabAndEnter()
{
    QFETCH(QString, window);
    QFETCH(QString, keys);
    QFETCH(int, chapterStarted);
    QFETCH(bool, closes);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("2"));
    // Stays 0 unless a reading window is shown, which matches the 0 of the rows that start no
    // chapter.
    int started = 0;
    // The chapter is read while the reading window is being shown, when the selection has already
    // stored it in the settings. Each window is unloaded whatever its kind, so that the key press
    // that opened it returns.
    m_test->modal.handler = [&](FormWindow &shown) {
        if (qobject_cast<ReadingWindow *>(&shown))
            started = m_test->settings().currentChapter;
        shown.unload();
    };
    std::unique_ptr<FormWindow> form;
    if (window == QLatin1String("ChapterSelect"))
        form = std::make_unique<ChapterSelect>(m_test->program);
    else if (window == QLatin1String("ProfileWindow"))
        form = std::make_unique<ProfileWindow>(m_test->program);
    else if (window == QLatin1String("ReaderSettingsDialog"))
        form = std::make_unique<ReaderSettingsDialog>(m_test->program);
    else
        form = std::make_unique<HeroNameDialog>(m_test->program);
    form->load();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (const QString &token : keys.split(u' ')) {
        // QKeySequence reads the name, such as "Tab", as a sequence of one combination, and [0]
        // takes it with its modifiers.
        const QKeyCombination combination = QKeySequence(token)[0];
        QTest::keyClick(form->windowHandle(), combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(started, chapterStarted);
    // Looked at after all keys are sent, so a window that closed too early or too late both show
    // here.
    QCOMPARE(form->isUnloaded(), closes);
}

void TestAccessibility::stageAndMessageArea()
{
    // Neither loaded nor shown: the names, roles and first focus below must be in place once the
    // window is constructed.
    ReadingWindow form(m_test->program);
    QAccessibleInterface *stage = faceOf(&form.stageView());
    QCOMPARE(stage->text(QAccessible::Name), QStringLiteral("Stage"));
    QVERIFY(stage->text(QAccessible::Description).contains(QStringLiteral("reader settings")));
    QAccessibleInterface *next = faceOf(&form.messageWindow().nextMark());
    QCOMPARE(next->role(), QAccessible::Button);
    QCOMPARE(next->text(QAccessible::Name), QStringLiteral("Next message"));
    QAccessibleInterface *text = faceOf(&form.messageWindow().textSurface());
    // Read-only text that grows as a terminal's does: what Orca speaks of
    // text that arrives over time. Its name stays, so that nothing is read
    // twice.
    QCOMPARE(text->role(), QAccessible::Terminal);
    QVERIFY(text->state().readOnly);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Message"));
    QVERIFY(text->textInterface());
    // The message text has the focus from the start, because a screen reader speaks insertions of
    // the focused terminal.
    QCOMPARE(form.focusWidget(), &form.messageWindow().textSurface());
    QVERIFY(faceOf(&form.messageWindow().closingPanel())->text(QAccessible::Description).contains("Alt+F4"));
    // The window's never shown button is no nameless control to land on.
    auto *hidden = form.findChild<QWidget *>(QStringLiteral("hiddenAdvanceButton"));
    QVERIFY(hidden);
    QVERIFY(faceOf(hidden)->state().invisible);
    QVERIFY(!faceOf(hidden)->state().focusable);
}

void TestAccessibility::messagesAreAnnounced()
{
    // The third field is the speaker, the rest are lines. ＠ becomes the hero's name, so the first
    // record reads "ジン", "ジンの番だ", "二行目". An empty speaker gives no line of its own, and the empty
    // line after 母 is dropped.
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,＠,＠の番だ,二行目"), QStringLiteral("8,2,,語り手のいない行"),
            QStringLiteral("8,3,母,,空行の後") });
    m_test->settings().currentChapter = 1;
    m_test->settings().heroName = QStringLiteral("ジン");
    ReadingWindow form(m_test->program);
    form.load();
    form.show();
    QAccessibleInterface *text = faceOf(&form.messageWindow().textSurface());
    m_test->timers.timer(readingtimers::kOpening).fire();
    QCOMPARE(announcements(), QStringList { QStringLiteral("ジン\nジンの番だ\n二行目") });
    QCOMPARE(textOf(text), QStringLiteral("ジン\nジンの番だ\n二行目"));
    // Each Return leaves one stop for the next, so two of them bring the second and third message.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    const QStringList expected { QStringLiteral("ジン\nジンの番だ\n二行目"), QStringLiteral("語り手のいない行"),
        QStringLiteral("母\n空行の後") };
    QCOMPARE(announcements(), expected);
    // The text holds the newest message alone, while the announcements above add up.
    QCOMPARE(textOf(text), expected.back());
    // The caret follows the newest text, as a screen reader expects of it.
    QCOMPARE(text->textInterface()->cursorPosition(), int(expected.back().size()));
    // A message is announced once it stands whole, not while it is typed.
    QCOMPARE(form.announcer().lastAnnouncement(), expected.back());
    // The area's accessible name must not turn up as inserted text, or the reader would hear it
    // before the messages.
    QVERIFY(!announcements().contains(QStringLiteral("Message")));
}

void TestAccessibility::linesThatDoNotWaitAreAnnounced()
{
    // Narration read past without a stop, each line told of as it is typed.
    writeChapter(*m_test, 1,
        { QStringLiteral("9,3,,――千年の昔"), QStringLiteral("9,3,,星は人の姿をとり"), QStringLiteral("8,1,母,起きて"),
            QStringLiteral("8,1,母,朝よ") });
    m_test->settings().currentChapter = 1;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    // Three announcements before any key: the two 9,3 lines are read past, and the first 8,1 line
    // is where the reading stops.
    QCOMPARE(announcements(),
        QStringList(
            { QStringLiteral("――千年の昔"), QStringLiteral("星は人の姿をとり"), QStringLiteral("母\n起きて") }));
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    // One key brings just one more, so nothing told earlier is told again.
    QCOMPARE(announcements().size(), 4);
    QCOMPARE(announcements().back(), QStringLiteral("母\n朝よ"));
}

void TestAccessibility::historySpeaksTheChosenEntry()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,a,one"), QStringLiteral("8,1,b,two") });
    m_test->settings().currentChapter = 1;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    // Drops the events of the reading, so that the list below begins with the opening of the
    // history.
    g_events.clear();
    // The first Up opens the history with the newest entry chosen, the second goes to the older
    // one, and Down returns. That makes three insertions, of which the first alone carries the
    // header.
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    QTest::keyClick(form.windowHandle(), Qt::Key_Down);
    // Opened, it says what it is and its keys, as its header shows them,
    // before the entry chosen; the caption of the chapter goes with its
    // first message.
    QCOMPARE(insertedInto(QStringLiteral("textHistory")),
        QStringList({ QStringLiteral("履歴\n↑↓ 選ぶ　Enter ここから読み直す　Esc 閉じる\nb\ntwo"),
            QStringLiteral("第一章\na\none"), QStringLiteral("b\ntwo") }));
    QCOMPARE(faceOf(form.findChild<QWidget *>(QStringLiteral("textHistory")))->text(QAccessible::Name),
        QStringLiteral("履歴"));
    // Closed, the focus is back on the message area, with the waiting
    // message to be read there.
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    QCOMPARE(form.focusWidget(), &form.messageWindow().textSurface());
    QCOMPARE(textOf(faceOf(&form.messageWindow().textSurface())), QStringLiteral("b\ntwo"));
    // A message gone back to, carried out out of sight, is told of at its
    // stop, and the one left is not told again.
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    // The Up before this one opened the history on b; this one chooses a.
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    // The clearing comes after the choice, so that just what Enter causes is compared: one
    // announcement of a, and none of b.
    g_events.clear();
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(announcements(), QStringList { QStringLiteral("a\none") });
}

// The title and reading windows are told as windows, the four others as dialogs. They are not
// loaded, so the role has to come from the constructor.
void TestAccessibility::windowsAreFramesAndDialogs()
{
    TitleMenu title(m_test->program);
    QCOMPARE(faceOf(&title)->role(), QAccessible::Window);
    ReadingWindow reading(m_test->program);
    QCOMPARE(faceOf(&reading)->role(), QAccessible::Window);
    ReaderSettingsDialog settings(m_test->program);
    QCOMPARE(faceOf(&settings)->role(), QAccessible::Dialog);
    QCOMPARE(faceOf(&settings)->text(QAccessible::Name), QStringLiteral("Reader settings"));
    HeroNameDialog name(m_test->program);
    QCOMPARE(faceOf(&name)->role(), QAccessible::Dialog);
    ChapterSelect chapters(m_test->program);
    QCOMPARE(faceOf(&chapters)->role(), QAccessible::Dialog);
    ProfileWindow profile(m_test->program);
    QCOMPARE(faceOf(&profile)->role(), QAccessible::Dialog);
}

void TestAccessibility::focusToldLastIsTheControls_data()
{
    QTest::addColumn<int>("factor");
    QTest::addRow("plain") << 1;
    QTest::addRow("at 2") << 2;
}

// A screen reader keeps the last focus it is told of. At a zoom Qt gives
// the focus, as the window is activated, to the view that shows the
// controls, and tells of the view after the control inside it.
void TestAccessibility::focusToldLastIsTheControls()
{
    QFETCH(int, factor);
    // Set before the window is made, so that it comes up at this zoom.
    m_test->program.windowedZoom = factor;
    TitleMenu title(m_test->program);
    title.load();
    title.show();
    QVERIFY(QTest::qWaitForWindowActive(&title));
    // Searches the events from the newest back, since other kinds may follow the last focus event.
    // The name is the one recorded when the event came.
    const auto lastFocus = [] {
        for (auto event = g_events.rbegin(); event != g_events.rend(); ++event) {
            if (event->type == QAccessible::Focus)
                return event->name;
        }
        return QStringLiteral("<no focus told>");
    };
    // Waits for the focus event, which may come after the window is reported active.
    QTRY_COMPARE(lastFocus(), QStringLiteral("New"));
    // Lets events still queued run, then compares again: a focus event for the view that came
    // after the control's would pass the first check and fail the second.
    QCoreApplication::processEvents();
    QCOMPARE(lastFocus(), QStringLiteral("New"));
}

void TestAccessibility::repeatedMessageIsAnnouncedAgain()
{
    // The second message leaves the text exactly as it was. An announcement made only when the
    // text changes would leave the reader in silence after the key press.
    writeChapter(*m_test, 1, { QStringLiteral("8,1,a,same"), QStringLiteral("8,1,a,same") });
    m_test->settings().currentChapter = 1;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    // Space goes on to the next message here, where the other tests use Return.
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(announcements(), QStringList({ QStringLiteral("a\nsame"), QStringLiteral("a\nsame") }));
}

void TestAccessibility::captionAndClosingPanelAreAnnounced()
{
    // The D line comes first and the caption "Epilogue" is the first thing announced. The chapters
    // without such a line, in the tests that compare the announcements from the opening on, expect
    // no caption.
    writeChapter(*m_test, 5, { QStringLiteral("D"), QStringLiteral("8,1,,last words") });
    m_test->settings().currentChapter = 5;
    m_test->settings().replaying = 1;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    // Leaves the last message, which ends the chapter and brings up the closing panel.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    // Checked before the texts, so that a chapter that did not end is told apart from a panel that
    // was not announced.
    QCOMPARE(form.state(), ReadingEngine::State::Finished);
    // The way out, which the panel's description alone would not tell a
    // screen reader that reads no group's description, comes with its text.
    QCOMPARE(announcements(),
        QStringList({ QStringLiteral("Epilogue"), QStringLiteral("last words"),
            QStringLiteral("Fin.\nThank you for your playing.\nAlt+F4, the window's close request, closes the "
                           "reading window.") }));
}

void TestAccessibility::notesStandBeforeTheMessage()
{
    // Without a speech engine V says so, told as a note of the key's own.
    writeChapter(*m_test, 1, { QStringLiteral("8,1,a,one"), QStringLiteral("8,1,b,two") });
    m_test->settings().currentChapter = 1;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    QAccessibleInterface *text = faceOf(&form.messageWindow().textSurface());
    g_events.clear();
    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    QTest::keyClick(form.windowHandle(), Qt::Key_V);
    // Taken from the window itself, so the test does not depend on the note's wording. The line
    // break parts the note from the message after it.
    const QString note = form.selfVoicing().note().text() + u'\n';
    // Only the note comes and goes, so that the screen reader speaks it
    // alone; the message stays after it to be read again, and the caret
    // ends the note.
    std::vector<std::pair<QAccessible::Event, QString>> changes;
    // Caret moves are left out; any other event of the message area is kept and would fail the
    // exact comparison. The text is kept for insertions alone, as recordEvent stores the
    // accessible name for the rest.
    for (const RecordedEvent &event : g_events) {
        if (event.objectName == QStringLiteral("messageText") && event.type != QAccessible::TextCaretMoved)
            changes.emplace_back(event.type, event.type == QAccessible::TextInserted ? event.name : QString());
    }
    // The second press takes the old note away before it inserts the same one again; left in
    // place, the unchanged note would not be spoken.
    const std::vector<std::pair<QAccessible::Event, QString>> expected { { QAccessible::TextInserted, note },
        { QAccessible::TextRemoved, QString() }, { QAccessible::TextInserted, note } };
    QVERIFY(changes == expected);
    QCOMPARE(textOf(text), note + QStringLiteral("a\none"));
    // The caret stands between note and message, so its position is the note's length with the
    // line break.
    QCOMPARE(text->textInterface()->cursorPosition(), int(note.size()));
    // A note does not count as an announcement, so the last one is still the message.
    QCOMPARE(form.announcer().lastAnnouncement(), QStringLiteral("a\none"));
    // The next message replaces the whole, the caret after it.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(textOf(text), QStringLiteral("b\ntwo"));
    // The end of "b\ntwo": one letter, the line break and three letters make 5.
    QCOMPARE(text->textInterface()->cursorPosition(), 5);
}

void TestAccessibility::historyKeepsTheFocusAndTellsThePageKeys()
{
    // Enough messages for a history of several pages.
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("8,1,s,m%1").arg(i);
    writeChapter(*m_test, 1, lines);
    m_test->settings().currentChapter = 1;
    // Replaces the speed that init() set, before the window is made.
    m_test->settings().typingSpeed = 0;
    ReadingWindow form(m_test->program);
    openAtTheFirstStop(*m_test, form);
    // Opening has already shown m1, so 29 presses, from 1 to 29, bring m30. One more would leave
    // the last message.
    for (int i = 1; i < 30; ++i)
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(form.announcer().lastAnnouncement(), QStringLiteral("s\nm30"));
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    auto *view = form.findChild<TextHistoryView *>(QStringLiteral("textHistory"));
    QVERIFY(view && view->isVisible());
    QCOMPARE(form.focusWidget(), view);

    // Tab and Shift+Tab leave the focus in the history.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    // Shift+Tab can arrive as Tab with Shift or as Backtab, so both forms are sent.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(form.focusWidget(), view);

    // Page Up chooses the first message in view and says it; at the top it
    // says it again.
    const auto entryText = [&] {
        // Looks up the entry chosen at the moment of the call and joins it as an announcement is
        // joined: speaker, then lines. All messages here have the speaker s, so the first line is
        // not empty.
        const TextHistory::Entry &entry = form.comforts().historyPanel().history().entries()[view->selected()];
        return entry.speaker + u'\n' + entry.lines.join(u'\n');
    };
    // The header covers the top of the view, so an entry has to begin below it. bottom() is the
    // entry's last pixel row, hence less than the height and not equal to it.
    const auto whollyInView = [&] {
        const QRect box = view->entryRect(view->selected());
        return box.top() >= TextHistoryView::kHeaderHeight && box.bottom() < view->height();
    };
    size_t before = view->selected();
    for (int page = 0; page < 10; ++page) {
        // Cleared on each round, so that value(0) below is what this one press said.
        g_events.clear();
        QTest::keyClick(form.windowHandle(), Qt::Key_PageUp);
        // Each press must choose an older message until the view is at the top, where the choice
        // may stay as it is.
        QVERIFY(view->selected() < before || view->scrollOffset() == 0);
        QVERIFY(whollyInView());
        // Compares the end of the text, because the chapter's caption is spoken before its first
        // message. If nothing was said, value(0) is empty and the check fails.
        QCOMPARE(insertedInto(QStringLiteral("textHistory")).value(0).endsWith(entryText()), true);
        before = view->selected();
    }
    // Ten presses must be enough to reach the top of the 30 messages; a smaller page or more
    // messages would need more rounds.
    QCOMPARE(view->scrollOffset(), 0);
    QCOMPARE(entryText(), QStringLiteral("s\nm1"));
    QTest::keyClick(form.windowHandle(), Qt::Key_PageDown);
    // before holds the choice of the last Page Up, the first message, so Page Down has to move on
    // from there.
    QVERIFY(view->selected() > before);
    QVERIFY(whollyInView());
    // Enter goes back to the message chosen, which was in view.
    const QString chosen = entryText();
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QVERIFY(!view->isVisible());
    QCOMPARE(form.announcer().lastAnnouncement(), chosen);
}

// Makes a main() with a QApplication and runs the class. The .moc file included below holds the
// code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
