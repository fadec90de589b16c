// The chapter select: the buttons the stored progress unlocks, and the
// replay that a chapter button starts.

#include "screens/chapterselect.h"
#include "screens/picturebutton.h"
#include "screens/readingwindow.h"
#include "settings/settingsstore.h"
#include "support/testprogram.h"

#include <memory>
#include <optional>
#include <QTest>

namespace {

// The visible buttons by their place from the top: 0 to 4 for the chapter
// buttons, 5 for "BACK".
QList<int> visibleButtons(ChapterSelect &form)
{
    QList<int> visible;
    for (int index = 0; index < 5; ++index) {
        // isHidden tells the button's own state, whether or not the window around it is on the
        // screen. The indexes are gathered in rising order, so the expected lists must be in
        // rising order too.
        if (!form.chapterButton(index).isHidden())
            visible << index;
    }
    if (!form.backButton().isHidden())
        visible << 5;
    return visible;
}

} // namespace

class TestChapterSelect : public QObject {
    Q_OBJECT
private slots:
    // Each test and each table row gets a new program and store, so progress written by one is not
    // seen by the next.
    void init();
    void cleanup();

    void buttonsFollowStoredProgress_data();
    void buttonsFollowStoredProgress();
    void revealNeverHides();
    void chapterStartsReplayWithStoredSettings_data();
    void chapterStartsReplayWithStoredSettings();
    void replayRevealsChaptersUnlockedMeanwhile();
    void backCloses();

private:
    ChapterSelect &openChapterSelect(const QString &progress);

    // Members are destroyed in reverse order, so the window, which is built on this program, goes
    // before it.
    std::unique_ptr<TestProgram> m_test;
    std::unique_ptr<ChapterSelect> m_form;
};

void TestChapterSelect::init()
{
    m_test = std::make_unique<TestProgram>();
}

void TestChapterSelect::cleanup()
{
    // The window goes first because it was made with the program that the next line destroys.
    m_form.reset();
    m_test.reset();
}

// A null progress leaves the key missing.
ChapterSelect &TestChapterSelect::openChapterSelect(const QString &progress)
{
    // The progress is written before the window is built and loaded, so that loading finds it in
    // the store.
    if (!progress.isNull())
        m_test->store->write(settingskeys::kChapterNo, progress);
    m_form = std::make_unique<ChapterSelect>(m_test->program);
    m_form->load();
    m_form->show();
    // A QVERIFY cannot stand here: it returns without a value, and this function must return a
    // reference.
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("the chapter select was never exposed");
    return *m_form;
}

void TestChapterSelect::buttonsFollowStoredProgress_data()
{
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QList<int>>("visible");

    // QString() is null, so the key is never written; the row below writes a real "0" and expects
    // the same.
    QTest::newRow("nothing stored") << QString() << QList<int> { 5 };
    QTest::newRow("0") << QStringLiteral("0") << QList<int> { 5 };
    QTest::newRow("-1") << QStringLiteral("-1") << QList<int> { 5 };
    QTest::newRow("1") << QStringLiteral("1") << QList<int> { 0, 5 };
    QTest::newRow("3") << QStringLiteral("3") << QList<int> { 0, 1, 2, 5 };
    QTest::newRow("5") << QStringLiteral("5") << QList<int> { 0, 1, 2, 3, 4, 5 };
    QTest::newRow("above 5 offers every chapter") << QStringLiteral("9") << QList<int> { 0, 1, 2, 3, 4, 5 };
    // Text that is no number counts as no progress: just "BACK" stays, and the test also demands
    // that no error is reported.
    QTest::newRow("not a number") << QStringLiteral("x") << QList<int> { 5 };
}

void TestChapterSelect::buttonsFollowStoredProgress()
{
    QFETCH(QString, progress);
    QFETCH(QList<int>, visible);

    ChapterSelect &form = openChapterSelect(progress);

    QCOMPARE(visibleButtons(form), visible);
    QCOMPARE(form.backButton().text(), QStringLiteral("BACK"));
    QVERIFY(m_test->errors.errors.empty());
}

void TestChapterSelect::revealNeverHides()
{
    ChapterSelect &form = openChapterSelect(QStringLiteral("5"));

    // Progress falls from 5 to 1 while the window is open. Showing the unlocked chapters again
    // must leave the four buttons above the first as they are.
    m_test->store->write(settingskeys::kChapterNo, QStringLiteral("1"));
    form.showUnlockedChapters();

    QCOMPARE(visibleButtons(form), (QList<int> { 0, 1, 2, 3, 4, 5 }));
}

void TestChapterSelect::chapterStartsReplayWithStoredSettings_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");

    QTest::newRow("first") << 0 << QStringLiteral("Chapter 1");
    QTest::newRow("middle") << 2 << QStringLiteral("Chapter 3");
    QTest::newRow("epilogue") << 4 << QStringLiteral("Epilogue");
}

void TestChapterSelect::chapterStartsReplayWithStoredSettings()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    m_test->store->write(settingskeys::kCharaName, QStringLiteral("太郎"));
    m_test->store->write(settingskeys::kMessageTimer, QStringLiteral("10"));
    m_test->store->write(settingskeys::kSoundUse, QStringLiteral("0"));
    ChapterSelect &form = openChapterSelect(QStringLiteral("5"));
    // A new game has left its defaults in memory.
    m_test->settings().heroName = QStringLiteral("ルシファー");
    m_test->settings().autoAdvanceSeconds = 3;
    m_test->settings().soundEffects = 1;

    // Stays empty unless the replay window is really opened. The copy is taken while that window
    // is up, since the settings may differ again by the time the click returns.
    std::optional<ReaderSettings> inReplay;
    m_test->modal.handler = [&](FormWindow &window) {
        // Inside the lambda a failed check leaves only the lambda; inReplay then stays empty and
        // the test fails further down as well.
        QVERIFY(qobject_cast<ReadingWindow *>(&window));
        inReplay = m_test->settings();
    };
    PictureButton &button = form.chapterButton(index);
    QCOMPARE(button.text(), caption);
    QTest::mouseClick(&button, Qt::LeftButton);

    QCOMPARE(m_test->modal.shown, QStringList { QStringLiteral("ReadingWindow") });
    QVERIFY(inReplay.has_value());
    QCOMPARE(inReplay->replaying, 1);
    // Buttons count from 0 and chapters from 1, as the prologue has no button here: index 4, the
    // epilogue, starts chapter 5.
    QCOMPARE(inReplay->currentChapter, index + 1);
    QCOMPARE(inReplay->heroName, QStringLiteral("太郎"));
    QCOMPARE(inReplay->autoAdvanceSeconds, 10);
    QCOMPARE(inReplay->soundEffects, 0);
    QVERIFY(!form.isUnloaded());
    // Replaying an earlier chapter must not lower the stored progress.
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("5"));
}

void TestChapterSelect::replayRevealsChaptersUnlockedMeanwhile()
{
    ChapterSelect &form = openChapterSelect(QStringLiteral("3"));
    // Chapter 3 runs on into chapter 4, which raises the progress.
    m_test->modal.handler = [&](FormWindow &) { m_test->store->write(settingskeys::kChapterNo, QStringLiteral("4")); };

    // Index 2 is chapter 3. The handler raises the progress to 4 during the click, so button 3
    // must be there afterwards without the window being opened anew.
    QTest::mouseClick(&form.chapterButton(2), Qt::LeftButton);

    QCOMPARE(visibleButtons(form), (QList<int> { 0, 1, 2, 3, 5 }));
}

void TestChapterSelect::backCloses()
{
    ChapterSelect &form = openChapterSelect(QStringLiteral("5"));
    // A copy, not a reference, so that it keeps the values from before the click.
    const ReaderSettings before = m_test->settings();

    QTest::mouseClick(&form.backButton(), Qt::LeftButton);

    QVERIFY(form.isUnloaded());
    QVERIFY(form.isHidden());
    QCOMPARE(m_test->modal.shown, QStringList());
    QCOMPARE(m_test->settings().replaying, before.replaying);
    QCOMPARE(m_test->settings().currentChapter, before.currentChapter);
}

QTEST_MAIN(TestChapterSelect)
#include "tst_chapterselect.moc"
