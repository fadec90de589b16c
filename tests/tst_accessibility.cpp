// What a screen reader learns of each window: the names and roles of the
// controls, the message area's text, and the events that tell of each new
// message, caption and closing panel.

#include "platform/clickablelabel.h"
#include "platform/surfaceview.h"
#include "screens/chapterselect.h"
#include "screens/heronamedialog.h"
#include "screens/hoverbutton.h"
#include "screens/profilewindow.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "screens/titlemenu.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messageannouncer.h"
#include "stage/messagewindow.h"
#include "support/readerfixture.h"

#include <memory>
#include <private/qguiapplication_p.h>
#include <QAccessible>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QtTest>

namespace {

// One event raised for a screen reader, as the update handler saw it.
struct RecordedEvent {
    QAccessible::Event type;
    QString objectName;
    QString name; // the object's accessible name when the event came
};

std::vector<RecordedEvent> g_events;

void recordEvent(QAccessibleEvent *event)
{
    QObject *object = event->object();
    QAccessibleInterface *face = event->accessibleInterface();
    g_events.push_back(
        { event->type(), object ? object->objectName() : QString(), face ? face->text(QAccessible::Name) : QString() });
}

// The names that the text surface was given, in order, by name-change events.
QStringList announcements()
{
    QStringList names;
    for (const RecordedEvent &event : g_events) {
        if (event.type == QAccessible::NameChanged && event.objectName == QLatin1String("messageText"))
            names << event.name;
    }
    return names;
}

QAccessibleInterface *faceOf(QWidget *widget)
{
    if (!widget)
        qFatal("no such widget");
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return face;
}

QString textOf(QAccessibleInterface *face)
{
    QAccessibleTextInterface *text = face->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

} // namespace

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

    void messagesAreAnnounced();
    void repeatedMessageIsAnnouncedAgain();
    void captionAndClosingPanelAreAnnounced();

private:
    std::unique_ptr<TestProgram> m_test;
};

void TestAccessibility::initTestCase()
{
    FormWindow::installKeyPreview();
    QAccessible::installUpdateHandler(recordEvent);
    // Qt tells the handler of nothing until a screen reader is there.
    // Qt tells the handler of nothing until a screen reader is there, and
    // only the platform's own accessibility can say that one is.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("The platform has no accessibility");
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::init()
{
    m_test = std::make_unique<TestProgram>();
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    g_events.clear();
}

void TestAccessibility::cleanup()
{
    m_test.reset();
}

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
    QTest::newRow("profile") << "profileButton"
                             << "About ルシファー";
}

void TestAccessibility::titleMenuButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    TitleMenu form(m_test->program);
    form.load();
    form.show();
    QCOMPARE(faceOf(&form)->text(QAccessible::Name), QStringLiteral("Veldrana"));
    HoverButton *entry = form.findChild<HoverButton *>(button);
    QVERIFY(entry);
    QAccessibleInterface *normal = faceOf(&entry->element(0));
    QCOMPARE(normal->role(), QAccessible::Button);
    QCOMPARE(normal->text(QAccessible::Name), name);
    QVERIFY(normal->state().focusable);
    QVERIFY(!normal->state().invisible);
    QVERIFY(normal->actionInterface());
    QVERIFY(normal->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The hover image doubles the button and must not be read as another.
    entry->showHover();
    QAccessibleInterface *hover = faceOf(&entry->element(1));
    QVERIFY(hover->state().invisible);
    QCOMPARE(hover->role() == QAccessible::Button, false);
    QCOMPARE(entry->element(1).focusPolicy(), Qt::NoFocus);
}

void TestAccessibility::titleMenuPressAction()
{
    TitleMenu form(m_test->program);
    form.load();
    form.show();
    m_test->modal.handler = [](FormWindow &window) { window.unload(); };
    QAccessibleInterface *newGame = faceOf(&form.newGameButton().element(0));
    newGame->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReadingWindow") });
}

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
    QAccessibleInterface *face = faceOf(dialog.findChild<QWidget *>(option));
    QCOMPARE(face->role(), QAccessible::RadioButton);
    QCOMPARE(face->text(QAccessible::Name), caption);
    QAccessibleInterface *container = face->parent();
    QVERIFY(container);
    QCOMPARE(container->role(), QAccessible::Grouping);
    QCOMPARE(container->text(QAccessible::Name), group);
}

void TestAccessibility::windowButtonsCarryTheirCaptions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("chapter 1") << "ChapterSelect"
                               << "chapterButton0" << int(QAccessible::Button) << "Chapter 1";
    QTest::newRow("epilogue") << "ChapterSelect"
                              << "chapterButton4" << int(QAccessible::Button) << "Epilogue";
    QTest::newRow("back") << "ChapterSelect"
                          << "backButton" << int(QAccessible::Button) << "BACK";
    QTest::newRow("settings OK") << "ReaderSettingsDialog"
                                 << "okButton" << int(QAccessible::Button) << "OK";
    QTest::newRow("delay") << "ReaderSettingsDialog"
                           << "delayScrollBar" << int(QAccessible::ScrollBar) << "オートの秒数";
    QTest::newRow("profile CLOSE") << "ProfileWindow"
                                   << "closeButton" << int(QAccessible::Button) << "CLOSE";
    QTest::newRow("name OK") << "HeroNameDialog"
                             << "okButton" << int(QAccessible::Button) << "OK";
    QTest::newRow("name box") << "HeroNameDialog"
                              << "nameEdit" << int(QAccessible::EditableText) << "彼の名前を入力してください";
}

void TestAccessibility::windowButtonsCarryTheirCaptions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("5"));
    std::unique_ptr<FormWindow> form;
    if (window == QLatin1String("ChapterSelect"))
        form = std::make_unique<ChapterSelect>(m_test->program);
    else if (window == QLatin1String("ReaderSettingsDialog"))
        form = std::make_unique<ReaderSettingsDialog>(m_test->program);
    else if (window == QLatin1String("ProfileWindow"))
        form = std::make_unique<ProfileWindow>(m_test->program);
    else {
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
    if (face->role() == QAccessible::Button)
        QVERIFY(face->state().focusable);
    // None of these windows has a title bar; the screen reader still names it.
    QVERIFY(!faceOf(form.get())->text(QAccessible::Name).isEmpty());
}

void TestAccessibility::windowsWorkByTabAndEnter_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("chapterStarted"); // 0 for none
    QTest::addColumn<bool>("closes");

    QTest::newRow("chapter select: Enter starts chapter 1") << "ChapterSelect"
                                                            << "Return" << 1 << false;
    QTest::newRow("chapter select: Tab to chapter 2") << "ChapterSelect"
                                                      << "Tab Return" << 2 << false;
    QTest::newRow("chapter select: Tab to BACK") << "ChapterSelect"
                                                 << "Tab Tab Enter" << 0 << true;
    QTest::newRow("profile: Enter on CLOSE") << "ProfileWindow"
                                             << "Return" << 0 << true;
    QTest::newRow("hero name: Tab to OK, Enter") << "HeroNameDialog"
                                                 << "Tab Return" << 0 << true;
    QTest::newRow("settings: Tab to OK, Enter") << "ReaderSettingsDialog"
                                                << "Tab Tab Tab Return" << 0 << true;
}

void TestAccessibility::windowsWorkByTabAndEnter()
{
    QFETCH(QString, window);
    QFETCH(QString, keys);
    QFETCH(int, chapterStarted);
    QFETCH(bool, closes);
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("2"));
    int started = 0;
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
        const QKeyCombination combination = QKeySequence(token)[0];
        QTest::keyClick(form->windowHandle(), combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(started, chapterStarted);
    QCOMPARE(form->isUnloaded(), closes);
}

void TestAccessibility::stageAndMessageArea()
{
    ReadingWindow form(m_test->program);
    QAccessibleInterface *stage = faceOf(&form.stageView());
    QCOMPARE(stage->text(QAccessible::Name), QStringLiteral("Stage"));
    QVERIFY(stage->text(QAccessible::Description).contains(QStringLiteral("reader settings")));
    QAccessibleInterface *next = faceOf(&form.messageWindow().nextMark());
    QCOMPARE(next->role(), QAccessible::Button);
    QCOMPARE(next->text(QAccessible::Name), QStringLiteral("Next message"));
    QAccessibleInterface *text = faceOf(&form.messageWindow().textSurface());
    QCOMPARE(text->role(), QAccessible::StaticText);
    QVERIFY(text->textInterface());
    QCOMPARE(form.focusWidget(), &form.messageWindow().textSurface());
}

void TestAccessibility::messagesAreAnnounced()
{
    writeChapter(*m_test, 1,
        { QStringLiteral("8,1,＠,＠の番だ,二行目"), QStringLiteral("8,2,,語り手のいない行"),
            QStringLiteral("8,3,母,,空行の後") });
    m_test->settings().currentChapter = 1;
    m_test->settings().heroName = QStringLiteral("ジン");
    ReadingWindow form(m_test->program);
    form.load();
    form.show();
    QAccessibleInterface *text = faceOf(&form.messageWindow().textSurface());
    form.engine().openingTimer().fire();
    QCOMPARE(announcements(), QStringList { QStringLiteral("ジン\nジンの番だ\n二行目") });
    QCOMPARE(textOf(text), QStringLiteral("ジン\nジンの番だ\n二行目"));
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    const QStringList expected { QStringLiteral("ジン\nジンの番だ\n二行目"), QStringLiteral("語り手のいない行"),
        QStringLiteral("母\n空行の後") };
    QCOMPARE(announcements(), expected);
    QCOMPARE(textOf(text), expected.back());
    // A message is announced once it stands whole, not while it is typed.
    QCOMPARE(form.announcer().lastAnnouncement(), expected.back());
}

void TestAccessibility::repeatedMessageIsAnnouncedAgain()
{
    writeChapter(*m_test, 1, { QStringLiteral("8,1,a,same"), QStringLiteral("8,1,a,same") });
    m_test->settings().currentChapter = 1;
    ReadingWindow form(m_test->program);
    form.load();
    form.show();
    form.engine().openingTimer().fire();
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(announcements(), QStringList({ QStringLiteral("a\nsame"), QStringLiteral("a\nsame") }));
}

void TestAccessibility::captionAndClosingPanelAreAnnounced()
{
    writeChapter(*m_test, 5, { QStringLiteral("D"), QStringLiteral("8,1,,last words") });
    m_test->settings().currentChapter = 5;
    m_test->settings().replaying = 1;
    ReadingWindow form(m_test->program);
    form.load();
    form.show();
    form.engine().openingTimer().fire();
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(form.state(), ReadingEngine::State::Finished);
    QCOMPARE(announcements(),
        QStringList({ QStringLiteral("Epilogue"), QStringLiteral("last words"),
            QStringLiteral("Fin.\nThank you for your playing.") }));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
