#include "screens/heronamedialog.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "support/testprogram.h"

#include <memory>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The hero name dialog: which name OK keeps for what was typed, that the
// name reaches the store at once, Enter, the input method, the placing, and
// that nothing but OK closes the strip.
class TestHeroNameDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameRules_data();
    void nameRules();
    void nameIsStoredAtOnceAndAgainBySaveSettings();
    void enterInTheTextBoxConfirms();
    void inputMethodCommitReachesTheTextBox();
    void placedOverTheMessageArea();

    void onlyOkCloses_data();
    void onlyOkCloses();
    void closeBoxIsRefused();

private:
    // Loads and shows a fresh dialog filled as the name command fills it.
    HeroNameDialog &openDialog();

    std::unique_ptr<TestProgram> m_test;
    std::unique_ptr<HeroNameDialog> m_form;
};

void TestHeroNameDialog::init()
{
    m_test = std::make_unique<TestProgram>();
    m_test->settings().heroName = QStringLiteral("前の名前");
}

void TestHeroNameDialog::cleanup()
{
    m_form.reset();
    m_test.reset();
}

HeroNameDialog &TestHeroNameDialog::openDialog()
{
    m_form = std::make_unique<HeroNameDialog>(m_test->program);
    m_form->promptLabel().setText(QStringLiteral("彼の名前を入力してください"));
    m_form->nameEdit().setText(kDefaultHeroName);
    m_form->load();
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("the name dialog was not exposed");
    return *m_form;
}

void TestHeroNameDialog::nameRules_data()
{
    QTest::addColumn<bool>("changeText");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    const QString fallback = kDefaultHeroName;
    QTest::newRow("unchanged") << false << QString() << fallback;
    QTest::newRow("empty") << true << QString() << fallback;
    QTest::newRow("spaces only") << true << QStringLiteral("   ") << fallback;
    QTest::newRow("full-width spaces only") << true << QStringLiteral("\u3000\u3000") << fallback;
    QTest::newRow("both spaces mixed") << true << QStringLiteral(" \u3000 ") << fallback;
    QTest::newRow("outer spaces are kept") << true << QStringLiteral(" Ren ") << QStringLiteral(" Ren ");
    QTest::newRow("outer full-width spaces are kept")
        << true << QStringLiteral("\u3000蓮\u3000") << QStringLiteral("\u3000蓮\u3000");
    QTest::newRow("Japanese") << true << QStringLiteral("天城　蓮") << QStringLiteral("天城　蓮");
    // Pasted text: line breaks and tabs part words and trail lines; control
    // and format characters show nothing.
    QTest::newRow("lines pasted") << true << QStringLiteral("一行目\n二行目\t三") << QStringLiteral("一行目 二行目 三");
    QTest::newRow("a run of breaks is one space")
        << true << QStringLiteral("Ren\r\n\tAmagi") << QStringLiteral("Ren Amagi");
    QTest::newRow("a copied line's end") << true << QStringLiteral("太郎\n") << QStringLiteral("太郎");
    QTest::newRow("breaks at the start, spaces kept")
        << true << QStringLiteral("\n\t 太郎 \u2028") << QStringLiteral(" 太郎 ");
    QTest::newRow("control characters") << true << QStringLiteral("a\u0000b\u001b[31mc\u007f\u0085")
                                        << QStringLiteral("ab[31mc");
    QTest::newRow("format characters") << true << QStringLiteral("\u202e蓮\u200b\ufeff") << QStringLiteral("蓮");
    QTest::newRow("half a surrogate pair")
        << true << QStringLiteral("a") + QChar(0xD842) + QStringLiteral("b") << QStringLiteral("ab");
    QTest::newRow("outside the BMP") << true << QStringLiteral("𠮷野😀") << QStringLiteral("𠮷野😀");
    // White space of any kind alone is no name.
    QTest::newRow("a line break alone") << true << QStringLiteral("\n") << fallback;
    QTest::newRow("a tab alone") << true << QStringLiteral("\t") << fallback;
    QTest::newRow("no-break and en spaces") << true << QStringLiteral("\u00a0\u2002") << fallback;
    QTest::newRow("spaces and breaks") << true << QStringLiteral(" \r\n\u3000\t ") << fallback;
    QTest::newRow("only what shows nothing") << true << QStringLiteral("\u0000\u200b") << fallback;
}

void TestHeroNameDialog::nameRules()
{
    QFETCH(bool, changeText);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    HeroNameDialog &form = openDialog();
    if (changeText)
        form.nameEdit().setText(typed);

    QTest::mouseClick(&form.okButton(), Qt::LeftButton);

    QVERIFY(form.isUnloaded());
    QVERIFY(!form.isVisible());
    QCOMPARE(m_test->settings().heroName, stored);
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, QStringLiteral("none")), stored);
}

void TestHeroNameDialog::nameIsStoredAtOnceAndAgainBySaveSettings()
{
    HeroNameDialog &form = openDialog();
    form.nameEdit().clear();
    QTest::keyClicks(&form.nameEdit(), QStringLiteral(" Ren "));
    QTest::mouseClick(&form.okButton(), Qt::LeftButton);

    // Only the name is written; the reader settings wait for saveSettings.
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, {}), QStringLiteral(" Ren "));
    QCOMPARE(m_test->store->read(settingskeys::kMessageSpeed, QStringLiteral("none")), QStringLiteral("none"));

    saveSettings(m_test->settings(), *m_test->store);
    SettingsStore reopened(m_test->store->filePath());
    QCOMPARE(reopened.read(settingskeys::kCharaName, {}), QStringLiteral(" Ren "));
}

void TestHeroNameDialog::enterInTheTextBoxConfirms()
{
    HeroNameDialog &form = openDialog();
    QTRY_VERIFY(form.nameEdit().hasFocus());
    // The offered name is selected, so typing replaces it.
    QTest::keyClicks(&form.nameEdit(), QStringLiteral("Kai"));
    QCOMPARE(form.nameEdit().text(), QStringLiteral("Kai"));

    QTest::keyClick(&form.nameEdit(), Qt::Key_Return);

    QVERIFY(form.isUnloaded());
    QCOMPARE(m_test->settings().heroName, QStringLiteral("Kai"));
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, {}), QStringLiteral("Kai"));
}

void TestHeroNameDialog::inputMethodCommitReachesTheTextBox()
{
    HeroNameDialog &form = openDialog();
    QLineEdit &text = form.nameEdit();
    QVERIFY(text.testAttribute(Qt::WA_InputMethodEnabled));
    text.clear();

    // A composition in progress, then its commit, as an input method sends them.
    QInputMethodEvent preedit(QStringLiteral("れん"), {});
    QCoreApplication::sendEvent(&text, &preedit);
    QCOMPARE(text.text(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("蓮"));
    QCoreApplication::sendEvent(&text, &commit);
    QCOMPARE(text.text(), QStringLiteral("蓮"));

    QTest::keyClick(&text, Qt::Key_Enter);
    QCOMPARE(m_test->settings().heroName, QStringLiteral("蓮"));
}

void TestHeroNameDialog::placedOverTheMessageArea()
{
    HeroNameDialog form(m_test->program);
    QCOMPARE(form.size(), QSize(419, 49));

    form.placeOver(QPoint(200, 100));

    QCOMPARE(form.pos(), QPoint(200 + 1600 / 15, 100 + 6500 / 15));
}

void TestHeroNameDialog::onlyOkCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape in the text box") << "nameEdit" << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape on the OK button") << "okButton" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter on the OK button") << "okButton" << int(Qt::Key_Return) << true;
    QTest::newRow("Space on the OK button") << "okButton" << int(Qt::Key_Space) << true;
}

void TestHeroNameDialog::onlyOkCloses()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    HeroNameDialog &form = openDialog();
    auto *target = form.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();

    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(form.isUnloaded(), closes);
    QCOMPARE(m_test->store->read(settingskeys::kCharaName, QStringLiteral("none")),
        closes ? kDefaultHeroName : QStringLiteral("none"));
}

void TestHeroNameDialog::closeBoxIsRefused()
{
    HeroNameDialog &form = openDialog();
    QVERIFY(!form.close());
    QVERIFY(!form.isUnloaded());
    QVERIFY(form.isVisible());
    QCOMPARE(m_test->settings().heroName, QStringLiteral("前の名前"));
}

QTEST_MAIN(TestHeroNameDialog)
#include "tst_heronamedialog.moc"
