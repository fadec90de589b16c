#include "media/qtsoundplayer.h"
#include "screens/arrowscrollbar.h"
#include "screens/picturebutton.h"
#include "screens/readersettingsdialog.h"
#include "settings/settingsstore.h"
#include "support/testprogram.h"

#include <memory>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

namespace {

// A sound output that either has a device or has none, as a machine without
// a sound server; nothing is ever played through it.
class DeviceOnlyOutput : public SoundOutput {
public:
    explicit DeviceOnlyOutput(bool device)
        : m_device(device)
    {
    }
    bool start(const WavFile &) override { return false; }
    void stop() override { }
    bool isActive() const override { return false; }
    bool hasDevice() override { return m_device; }

private:
    bool m_device { true };
};

} // namespace

// The reader settings dialog: what it shows at load, what OK stores, the
// delay arrows, the typing demo and its re-entry, the help texts and the
// refusal of every way out but OK.
class TestReaderSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadShowsSettings_data();
    void loadShowsSettings();
    void loadRejectsValuesOutsideTheOptions_data();
    void loadRejectsValuesOutsideTheOptions();

    void focusStartsOnTheSelectedSpeed();

    void okStoresChoice_data();
    void okStoresChoice();

    void delayArrows_data();
    void delayArrows();

    void demoPacing_data();
    void demoPacing();
    void clickDuringDemoIsIgnored_data();
    void clickDuringDemoIsIgnored();
    void okDuringDemoEndsIt();

    void helpTexts_data();
    void helpTexts();

    void onlyOkCloses_data();
    void onlyOkCloses();
    void closeBoxIsRefused();

    void look_data();
    void look();

    void soundUnavailableMark_data();
    void soundUnavailableMark();

private:
    // Loads and shows a fresh dialog over the current settings.
    ReaderSettingsDialog &openDialog();
    template <typename T> T &control(const char *name);
    void clickArrow(bool upper, int times);

    std::unique_ptr<TestProgram> m_test;
    std::unique_ptr<ReaderSettingsDialog> m_form;
};

void TestReaderSettingsDialog::init()
{
    m_test = std::make_unique<TestProgram>();
    ReaderSettings &s = m_test->settings();
    s.heroName = QStringLiteral("ルシファー");
    s.typingSpeed = 1;
    s.advanceMode = 0;
    s.autoAdvanceSeconds = 3;
    s.soundEffects = 1;
}

void TestReaderSettingsDialog::cleanup()
{
    m_form.reset();
    m_test.reset();
}

ReaderSettingsDialog &TestReaderSettingsDialog::openDialog()
{
    m_form = std::make_unique<ReaderSettingsDialog>(m_test->program);
    m_form->load();
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("the settings dialog was not exposed");
    return *m_form;
}

template <typename T> T &TestReaderSettingsDialog::control(const char *name)
{
    T *widget = m_form->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return *widget;
}

void TestReaderSettingsDialog::clickArrow(bool upper, int times)
{
    auto &scroll = control<ArrowScrollBar>("delayScrollBar");
    const QPoint at = (upper ? scroll.upperArrowRect() : scroll.lowerArrowRect()).center();
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(&scroll, Qt::LeftButton, {}, at);
}

void TestReaderSettingsDialog::loadShowsSettings_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("sound");
    QTest::addColumn<QString>("soundOption");

    QTest::newRow("new-game defaults") << 1 << 0 << 3 << 1 << "soundOption0";
    QTest::newRow("fastest, auto, 10 s, off") << 3 << 1 << 10 << 0 << "soundOption1";
    QTest::newRow("fast, 1 s") << 0 << 0 << 1 << 1 << "soundOption0";
    QTest::newRow("slow, stored sound 5 is on") << 2 << 1 << 7 << 5 << "soundOption0";
    QTest::newRow("stored sound -1 is on") << 1 << 0 << 3 << -1 << "soundOption0";
}

void TestReaderSettingsDialog::loadShowsSettings()
{
    QFETCH(int, speed);
    QFETCH(int, type);
    QFETCH(int, timer);
    QFETCH(int, sound);
    QFETCH(QString, soundOption);
    ReaderSettings &s = m_test->settings();
    s.typingSpeed = static_cast<int16_t>(speed);
    s.advanceMode = static_cast<int16_t>(type);
    s.autoAdvanceSeconds = static_cast<int16_t>(timer);
    s.soundEffects = static_cast<int16_t>(sound);

    ReaderSettingsDialog &form = openDialog();

    for (int i = 0; i < 4; ++i)
        QCOMPARE(form.speedOption(i).isChecked(), i == speed);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(form.advanceModeOption(i).isChecked(), i == type);
    QCOMPARE(control<QLabel>("delayLabel").text(), QString::number(timer));
    QCOMPARE(control<ArrowScrollBar>("delayScrollBar").value(), timer);
    QVERIFY(control<QRadioButton>(soundOption.toLatin1().constData()).isChecked());
    QCOMPARE(form.soundOption(0).isChecked() + form.soundOption(1).isChecked(), 1);
    // Selecting the stored speed at load is no click: no demo, no text.
    QVERIFY(m_test->sleeps.empty());
    QCOMPARE(control<QLabel>("helpBox").text(), QString());
}

void TestReaderSettingsDialog::loadRejectsValuesOutsideTheOptions_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("kind");

    QTest::newRow("speed 4") << 4 << 0 << 3 << int(ErrorKind::SubscriptOutOfRange);
    QTest::newRow("speed -1") << -1 << 0 << 3 << int(ErrorKind::SubscriptOutOfRange);
    QTest::newRow("type 2") << 1 << 2 << 3 << int(ErrorKind::SubscriptOutOfRange);
    QTest::newRow("delay 0") << 1 << 0 << 0 << int(ErrorKind::InvalidCall);
    QTest::newRow("delay 11") << 1 << 0 << 11 << int(ErrorKind::InvalidCall);
}

void TestReaderSettingsDialog::loadRejectsValuesOutsideTheOptions()
{
    QFETCH(int, speed);
    QFETCH(int, type);
    QFETCH(int, timer);
    QFETCH(int, kind);
    ReaderSettings &s = m_test->settings();
    s.typingSpeed = static_cast<int16_t>(speed);
    s.advanceMode = static_cast<int16_t>(type);
    s.autoAdvanceSeconds = static_cast<int16_t>(timer);

    ReaderSettingsDialog form(m_test->program);
    try {
        form.load();
        QFAIL("the load accepted a value that no option stands for");
    } catch (const RuntimeError &error) {
        QCOMPARE(int(error.kind()), kind);
    }
}

void TestReaderSettingsDialog::okStoresChoice_data()
{
    QTest::addColumn<QString>("speedOption");
    QTest::addColumn<QString>("modeOption");
    QTest::addColumn<QString>("soundOption");
    QTest::addColumn<int>("lowerArrowClicks");
    QTest::addColumn<int>("upperArrowClicks");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("sound");

    QTest::newRow("unchanged") << ""
                               << ""
                               << "" << 0 << 0 << 1 << 0 << 3 << 1;
    QTest::newRow("fastest, auto, off, 5 s") << "speedOption3"
                                             << "advanceModeOption1"
                                             << "soundOption1" << 2 << 0 << 3 << 1 << 5 << 0;
    QTest::newRow("fast, manual, on, 1 s") << "speedOption0"
                                           << "advanceModeOption0"
                                           << "soundOption0" << 0 << 2 << 0 << 0 << 1 << 1;
    QTest::newRow("slow, 10 s") << "speedOption2"
                                << ""
                                << "" << 9 << 0 << 2 << 0 << 10 << 1;
    QTest::newRow("normal after fastest") << "speedOption3,speedOption1"
                                          << ""
                                          << "" << 0 << 0 << 1 << 0 << 3 << 1;
}

void TestReaderSettingsDialog::okStoresChoice()
{
    QFETCH(QString, speedOption);
    QFETCH(QString, modeOption);
    QFETCH(QString, soundOption);
    QFETCH(int, lowerArrowClicks);
    QFETCH(int, upperArrowClicks);
    QFETCH(int, speed);
    QFETCH(int, type);
    QFETCH(int, timer);
    QFETCH(int, sound);
    // The stored sound value is one that the dialog must put right.
    m_test->settings().soundEffects = 5;

    ReaderSettingsDialog &form = openDialog();
    const QStringList clicks = (speedOption + u',' + modeOption + u',' + soundOption).split(u',', Qt::SkipEmptyParts);
    for (const QString &name : clicks)
        QTest::mouseClick(&control<QRadioButton>(name.toLatin1().constData()), Qt::LeftButton);
    clickArrow(false, lowerArrowClicks);
    clickArrow(true, upperArrowClicks);
    QTest::mouseClick(&control<PictureButton>("okButton"), Qt::LeftButton);

    QVERIFY(form.isUnloaded());
    QVERIFY(!form.isVisible());
    const ReaderSettings &s = m_test->settings();
    QCOMPARE(s.typingSpeed, speed);
    QCOMPARE(s.advanceMode, type);
    QCOMPARE(s.autoAdvanceSeconds, timer);
    QCOMPARE(s.soundEffects, sound);
    const SettingsStore &store = *m_test->store;
    QCOMPARE(store.read(settingskeys::kMessageSpeed, {}), QString::number(speed));
    QCOMPARE(store.read(settingskeys::kMessageType, {}), QString::number(type));
    QCOMPARE(store.read(settingskeys::kMessageTimer, {}), QString::number(timer));
    QCOMPARE(store.read(settingskeys::kSoundUse, {}), QString::number(sound));
    QCOMPARE(store.read(settingskeys::kCharaName, {}), QStringLiteral("ルシファー"));
    QVERIFY(m_test->errors.errors.empty());
}

void TestReaderSettingsDialog::delayArrows_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("expected");

    QTest::newRow("upper arrow lowers") << 3 << true << 1 << 2;
    QTest::newRow("lower arrow raises") << 3 << false << 2 << 5;
    QTest::newRow("upper arrow at 1 leaves 1") << 1 << true << 1 << 1;
    QTest::newRow("lower arrow at 10 leaves 10") << 10 << false << 1 << 10;
    QTest::newRow("many lower arrows stop at 10") << 1 << false << 12 << 10;
}

void TestReaderSettingsDialog::delayArrows()
{
    QFETCH(int, start);
    QFETCH(bool, upper);
    QFETCH(int, clicks);
    QFETCH(int, expected);
    m_test->settings().autoAdvanceSeconds = static_cast<int16_t>(start);

    openDialog();
    clickArrow(upper, clicks);

    QCOMPARE(control<ArrowScrollBar>("delayScrollBar").value(), expected);
    QCOMPARE(control<QLabel>("delayLabel").text(), QString::number(expected));
}

void TestReaderSettingsDialog::demoPacing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("finalText");

    QTest::newRow("fast: 17 x 50 ms") << 0 << 50 << ReaderSettingsDialog::kDemoText;
    QTest::newRow("normal: 17 x 100 ms") << 1 << 100 << ReaderSettingsDialog::kDemoText;
    QTest::newRow("slow: 17 x 150 ms") << 2 << 150 << ReaderSettingsDialog::kDemoText;
    QTest::newRow("fastest: at once") << 3 << 0 << ReaderSettingsDialog::kWholeText;
}

void TestReaderSettingsDialog::demoPacing()
{
    QFETCH(int, index);
    QFETCH(int, delay);
    QFETCH(QString, finalText);
    m_test->settings().typingSpeed = 3;
    ReaderSettingsDialog &form = openDialog();
    auto &help = control<QLabel>("helpBox");
    help.setText(QStringLiteral("old text"));
    QStringList shownAtSleep;
    QList<bool> runningAtSleep;
    m_test->onSleep = [&] {
        shownAtSleep << help.text();
        runningAtSleep << form.isDemoRunning();
    };

    QTest::mouseClick(&form.speedOption(index), Qt::LeftButton);

    if (delay == 0) {
        QVERIFY(m_test->sleeps.empty());
    } else {
        QCOMPARE(m_test->sleeps, std::vector<int>(17, delay));
        QCOMPARE(m_test->doEventsCalls, 17);
        for (int n = 1; n <= 17; ++n)
            QCOMPARE(shownAtSleep.at(n - 1), ReaderSettingsDialog::kDemoText.left(n));
        QCOMPARE(runningAtSleep, QList<bool>(17, true));
    }
    QCOMPARE(help.text(), finalText);
    QVERIFY(!form.isDemoRunning());
    QVERIFY(form.speedOption(index).isChecked());
}

void TestReaderSettingsDialog::clickDuringDemoIsIgnored_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("slow during fast") << 0 << 2;
    QTest::newRow("fastest during normal") << 1 << 3;
    QTest::newRow("the same option again") << 2 << 2;
}

void TestReaderSettingsDialog::clickDuringDemoIsIgnored()
{
    QFETCH(int, first);
    QFETCH(int, second);
    ReaderSettingsDialog &form = openDialog();
    m_test->onSleep = [&] {
        if (m_test->sleeps.size() == 3)
            QTest::mouseClick(&form.speedOption(second), Qt::LeftButton);
    };

    QTest::mouseClick(&form.speedOption(first), Qt::LeftButton);

    // One demo at the first speed, neither restarted nor replaced.
    QCOMPARE(m_test->sleeps, std::vector<int>(17, (first + 1) * 50));
    QCOMPARE(form.helpBox().text(), ReaderSettingsDialog::kDemoText);
    QVERIFY(form.speedOption(second).isChecked());

    m_test->onSleep = nullptr;
    QTest::mouseClick(&form.okButton(), Qt::LeftButton);
    QCOMPARE(m_test->settings().typingSpeed, second);
}

void TestReaderSettingsDialog::okDuringDemoEndsIt()
{
    ReaderSettingsDialog &form = openDialog();
    m_test->onDoEvents = [&] {
        if (m_test->doEventsCalls == 5)
            QTest::mouseClick(&form.okButton(), Qt::LeftButton);
    };

    QTest::mouseClick(&form.speedOption(2), Qt::LeftButton);

    QVERIFY(form.isUnloaded());
    QCOMPARE(m_test->sleeps.size(), size_t(5));
    QCOMPARE(m_test->doEventsCalls, 5);
    QCOMPARE(form.helpBox().text(), ReaderSettingsDialog::kDemoText.left(5));
    QCOMPARE(m_test->settings().typingSpeed, 2);
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, {}), QStringLiteral("2"));
}

void TestReaderSettingsDialog::helpTexts_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");

    QTest::newRow("manual") << "advanceModeOption0"
                            << QStringLiteral(
                                   "エンターまたはスペースキーの押下\r\n"
                                   "もしくはメッセージ右下に表示される▼をクリックして次のメッセージを表示します");
    QTest::newRow("auto") << "advanceModeOption1" << QStringLiteral("指定秒数が経過すると次のメッセージを表示します");
    QTest::newRow("sound on") << "soundOption0" << QStringLiteral("効果音を再生します");
    QTest::newRow("sound off") << "soundOption1" << QStringLiteral("効果音を再生しません");
}

void TestReaderSettingsDialog::helpTexts()
{
    QFETCH(QString, option);
    QFETCH(QString, caption);
    ReaderSettingsDialog &form = openDialog();
    auto &target = control<QRadioButton>(option.toLatin1().constData());

    QTest::mouseMove(&form, QPoint(150, 5));
    QTest::mouseMove(&target, QPoint(3, 3));
    QTest::mouseMove(&target, QPoint(10, 8));

    QCOMPARE(form.helpCaption(), caption);
    QString shown = caption;
    QCOMPARE(form.helpBox().text(), shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(!form.helpBox().text().contains(u'\r'));

    // Leaving the option clears nothing: the text stays until replaced.
    QTest::mouseMove(&form, QPoint(150, 5));
    QTest::mouseMove(&form.helpBox(), QPoint(20, 20));
    QCOMPARE(form.helpCaption(), caption);
}

void TestReaderSettingsDialog::onlyOkCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape on the OK button") << "okButton" << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape on an option") << "speedOption1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter on an option") << "advanceModeOption0" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on the arrows") << "delayScrollBar" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on the OK button") << "okButton" << int(Qt::Key_Return) << true;
    QTest::newRow("Space on the OK button") << "okButton" << int(Qt::Key_Space) << true;
}

void TestReaderSettingsDialog::onlyOkCloses()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    ReaderSettingsDialog &form = openDialog();
    auto &target = control<QWidget>(focus.toLatin1().constData());
    target.setFocus();

    QTest::keyClick(&target, Qt::Key(key));

    QCOMPARE(form.isUnloaded(), closes);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, QStringLiteral("none")),
        closes ? QStringLiteral("1") : QStringLiteral("none"));
}

void TestReaderSettingsDialog::closeBoxIsRefused()
{
    ReaderSettingsDialog &form = openDialog();
    QVERIFY(!form.close());
    QVERIFY(!form.isUnloaded());
    QVERIFY(form.isVisible());
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, QStringLiteral("none")), QStringLiteral("none"));
}

void TestReaderSettingsDialog::look_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");

    const QColor optionBack(119, 123, 159);
    QTest::newRow("delay box, left border") << "delayLabel" << QPoint(0, 8) << QColor(Qt::black);
    QTest::newRow("delay box, top border") << "delayLabel" << QPoint(16, 0) << QColor(Qt::black);
    QTest::newRow("delay box, bottom border") << "delayLabel" << QPoint(16, 16) << QColor(Qt::black);
    QTest::newRow("delay box, inside") << "delayLabel" << QPoint(4, 8) << QColor(Qt::white);
    QTest::newRow("help box, left border") << "helpBox" << QPoint(0, 50) << QColor(Qt::black);
    QTest::newRow("help box, bottom border") << "helpBox" << QPoint(140, 104) << QColor(Qt::black);
    QTest::newRow("help box, inside") << "helpBox" << QPoint(140, 50) << QColor(Qt::white);
    QTest::newRow("advance frame") << "advanceModeFrame" << QPoint(110, 8) << optionBack;
    QTest::newRow("sound option beside its text") << "soundOption1" << QPoint(54, 8) << optionBack;
    QTest::newRow("arrows keep the button colour")
        << "delayScrollBar" << QPoint(3, 4) << QApplication::palette().color(QPalette::Button);
}

void TestReaderSettingsDialog::look()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    openDialog();

    const QImage image = control<QWidget>(name.toLatin1().constData()).grab().toImage();

    QCOMPARE(image.pixelColor(at).rgb(), colour.rgb());
}

void TestReaderSettingsDialog::soundUnavailableMark_data()
{
    QTest::addColumn<bool>("device");
    QTest::newRow("a device: the dialog as always") << true;
    QTest::newRow("no device: marked beside the heading") << false;
}

void TestReaderSettingsDialog::soundUnavailableMark()
{
    QFETCH(bool, device);
    const QImage usual = openDialog().grab().toImage();
    m_form.reset();

    QtSoundPlayer player(std::nullopt, std::make_unique<DeviceOnlyOutput>(device));
    m_test->program.services.sound = &player;
    ReaderSettingsDialog &form = openDialog();
    auto *mark = form.findChild<QLabel *>(QStringLiteral("soundUnavailableMark"));

    if (device) {
        QVERIFY(!mark);
        QCOMPARE(form.grab().toImage(), usual);
        return;
    }
    QVERIFY(mark);
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), ReaderSettingsDialog::kSoundUnavailableText);
    // A screen reader tells the note with the sound choice it is about.
    QCOMPARE(control<QWidget>("soundFrame").accessibleDescription(), ReaderSettingsDialog::kSoundUnavailableText);
    // Whole, inside the dialog, beside the heading and clear of the options.
    const QRect heading = control<QLabel>("soundHeading").geometry();
    const QRect frame = control<QWidget>("soundFrame").geometry();
    QVERIFY(form.rect().contains(mark->geometry()));
    QVERIFY(mark->geometry().left() > heading.right());
    QVERIFY(mark->geometry().bottom() < frame.top());
    QVERIFY(mark->sizeHint().width() <= mark->width());
    // Written in white like the headings, and nothing else in the dialog moved.
    const QImage marked = form.grab().toImage();
    bool white = false;
    for (int y = mark->geometry().top(); y <= mark->geometry().bottom() && !white; ++y)
        for (int x = mark->geometry().left(); x <= mark->geometry().right() && !white; ++x)
            white = marked.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
    const QRect outside(0, frame.top(), form.width(), form.height() - frame.top());
    QCOMPARE(marked.copy(outside), usual.copy(outside));
}

void TestReaderSettingsDialog::focusStartsOnTheSelectedSpeed()
{
    // A reader who has been pressing Space to advance may press it once
    // more as the dialog opens: that must not pick another speed.
    m_test->settings().typingSpeed = 2;
    ReaderSettingsDialog &form = openDialog();
    form.activateWindow();
    QCOMPARE(form.focusWidget(), &form.speedOption(2));
    QTest::keyClick(form.focusWidget(), Qt::Key_Space);
    QVERIFY(form.speedOption(2).isChecked());
    // Tab stops only at the selected option of each group.
    QCOMPARE(form.speedOption(3).focusPolicy(), Qt::ClickFocus);
    QCOMPARE(form.speedOption(2).focusPolicy(), Qt::StrongFocus);
}

QTEST_MAIN(TestReaderSettingsDialog)
#include "tst_readersettingsdialog.moc"
