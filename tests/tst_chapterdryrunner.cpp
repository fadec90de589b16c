// The dry runs of a live reading: after an edit, a run that goes on from a
// point of the run before must find what a run of the edited file from its
// first line finds, every stop and the first fault, and start from a point
// exactly when one lies wholly before the edit.

#include "harness/chapterdryrun.h"
#include "support/readerfixture.h"

#include <QtTest>

namespace {

const QStringList kChapter {
    QStringLiteral("3,1"), // 1
    QStringLiteral("B,1,2"),
    QStringLiteral("D"),
    QStringLiteral("5,1"),
    QStringLiteral("8,1,,一つ目。"), // 5
    QStringLiteral("6,-2"),
    QStringLiteral("8,2,カイル,二つ目。,二行目"),
    QStringLiteral("0,2"),
    QStringLiteral("4,-1"),
    QStringLiteral("8,3,＠,名前のある三つ目。"), // 10
    QStringLiteral("C"),
    QStringLiteral("9,0,,間の言葉。"),
    QStringLiteral("0,1"),
    QStringLiteral("3,1"),
    QStringLiteral("7,2"), // 15
    QStringLiteral("8,1,＠,名前を聞いたあと。"),
    QStringLiteral("5,0"),
    QStringLiteral("8,2,,最後の前。"),
    QStringLiteral("8,1,,最後に。"),
};

const QString kHero = QStringLiteral("アステル");

// A run as the live reading uses it: each stop and the fault, in words.
QStringList described(const ChapterDryRun &run)
{
    QStringList words;
    for (const ReadingStop &stop : run.stops) {
        words << QStringLiteral("%1 %2 %3 [%4] %5 | %6")
                     .arg(int(stop.kind))
                     .arg(stop.line)
                     .arg(stop.lineText, stop.speaker, stop.lines.join(u'/'), stop.writtenLines.join(u'/'))
              << QStringLiteral("pause %1, balloon %2")
                     .arg(stop.pauseMilliseconds)
                     .arg(stop.balloonSlot ? *stop.balloonSlot : -1);
    }
    words << (run.fault ? run.fault->report() : QStringLiteral("no fault"));
    return words;
}

} // namespace

class TestChapterDryRunner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anEditRunsOnFromTheLastPointBeforeIt_data();
    void anEditRunsOnFromTheLastPointBeforeIt();
    void whatElseChangedRunsFromTheFirstLine();

private:
    QString folder() const { return m_test->storyDir.path(); }

    std::unique_ptr<TestProgram> m_test;
    ChapterDryRunner m_runner;
};

void TestChapterDryRunner::init()
{
    m_test = std::make_unique<TestProgram>();
    writeChapter(*m_test, 1, kChapter);
    writeSceneryPictures(*m_test);
    dateStoryBack(*m_test);
    m_runner.forget();
    m_runner.setBounds(1, 100);
}

void TestChapterDryRunner::cleanup()
{
    m_test.reset();
}

void TestChapterDryRunner::anEditRunsOnFromTheLastPointBeforeIt_data()
{
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<bool>("fromPoint");

    const auto replaced = [](int line, const QString &text) {
        QStringList lines = kChapter;
        lines[line - 1] = text;
        return lines;
    };
    QStringList inserted = kChapter;
    inserted.insert(16, QStringLiteral("8,2,,足した言葉。"));
    const QStringList shortened = kChapter.mid(0, 16);

    // Before the first point's lines read ahead: no point holds.
    QTest::newRow("the character table at line 2") << replaced(2, QStringLiteral("B,2,1")) << false;
    QTest::newRow("a message at line 10") << replaced(10, QStringLiteral("8,3,＠,書き直した。")) << true;
    QTest::newRow("a character at line 17") << replaced(17, QStringLiteral("5,-2")) << true;
    QTest::newRow("a line added after line 16") << inserted << true;
    QTest::newRow("the last lines taken out") << shortened << true;
    QTest::newRow("a missing picture at line 14") << replaced(14, QStringLiteral("3,7")) << true;
    QTest::newRow("a pause that is not a number") << replaced(13, QStringLiteral("0,x")) << true;
    QTest::newRow("the same file again") << kChapter << true;
}

void TestChapterDryRunner::anEditRunsOnFromTheLastPointBeforeIt()
{
    QFETCH(QStringList, edited);
    QFETCH(bool, fromPoint);

    const ChapterDryRun first = m_runner.run(folder(), 1, kHero);
    QVERIFY(!first.fault);
    QCOMPARE(first.stops.size(), size_t(8));
    QCOMPARE(m_runner.lastRunFrom(), 0);
    QCOMPARE(described(first), described(dryRunChapter(folder(), 1, kHero)));

    writeChapter(*m_test, 1, edited);
    const ChapterDryRun again = m_runner.run(folder(), 1, kHero);
    QCOMPARE(described(again), described(dryRunChapter(folder(), 1, kHero)));
    QCOMPARE(m_runner.lastRunFrom() > 0, fromPoint);
    int firstEdited = 1;
    while (firstEdited <= edited.size() && firstEdited <= kChapter.size()
        && edited[firstEdited - 1] == kChapter[firstEdited - 1])
        ++firstEdited;
    QVERIFY(m_runner.lastRunFrom() < firstEdited);

    // And a run after that one, from what it learned.
    writeChapter(*m_test, 1, kChapter);
    const ChapterDryRun third = m_runner.run(folder(), 1, kHero);
    QCOMPARE(described(third), described(first));
}

// What a run learned holds only for the same chapter, the same hero's name
// and the same pictures.
void TestChapterDryRunner::whatElseChangedRunsFromTheFirstLine()
{
    m_runner.run(folder(), 1, kHero);
    const ChapterDryRun otherName = m_runner.run(folder(), 1, QStringLiteral("ソラ"));
    QCOMPARE(m_runner.lastRunFrom(), 0);
    QCOMPARE(described(otherName), described(dryRunChapter(folder(), 1, QStringLiteral("ソラ"))));

    writeChapter(*m_test, 2, kChapter.mid(0, 6));
    m_runner.run(folder(), 2, kHero);
    QCOMPARE(m_runner.lastRunFrom(), 0);
    m_runner.run(folder(), 1, kHero);
    QCOMPARE(m_runner.lastRunFrom(), 0);

    // A picture taken away: the reading of the chapter now fails where it
    // first loads it, which only a run from the first line can tell.
    QVERIFY(QFile::remove(m_test->storyDir.filePath(QStringLiteral("img/ed02"))));
    m_runner.forget();
    const ChapterDryRun withoutPicture = m_runner.run(folder(), 1, kHero);
    QCOMPARE(m_runner.lastRunFrom(), 0);
    QVERIFY(withoutPicture.fault);
    QCOMPARE(described(withoutPicture), described(dryRunChapter(folder(), 1, kHero)));
}

QTEST_MAIN(TestChapterDryRunner)
#include "tst_chapterdryrunner.moc"
