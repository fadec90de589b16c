#include "support/readerfixture.h"
#include "support/testprogram.h"
#include "tools/storyboard/storyboardcompare.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

// Storyboards compared: two versions of a story, one with a message
// inserted, one changed and one removed, give exactly those three changes,
// however far the insertion shifts the stops after it; the same story
// twice gives none. The tool is run as an author runs it.
class TestStoryboardCompare : public QObject {
    Q_OBJECT

private slots:
    void oneEditOfEachKind();
    void sameStoryHasNoChanges();
    void missingTranscriptIsAFailure();
    void matchStops_data();
    void matchStops();

private:
    struct Outcome {
        int exitCode { -1 };
        QString lastLine;
    };
    Outcome runTool(const QString &story, const QString &out, const QString &old = {});
};

namespace {

const QStringList kFirstVersion {
    "3,1",
    "8,1,甲,一つ目の台詞",
    "8,2,乙,二つ目の台詞",
    "8,1,甲,三つ目の台詞",
    "8,2,乙,四つ目の台詞",
    "8,1,甲,五つ目の台詞",
};

const QStringList kSecondVersion {
    "3,1",
    "8,1,甲,一つ目の台詞",
    "8,3,丙,差し込んだ台詞",
    "8,2,乙,二つ目の台詞",
    "8,1,甲,三つ目の台詞を直した",
    "8,2,乙,四つ目の台詞",
};

} // namespace

TestStoryboardCompare::Outcome TestStoryboardCompare::runTool(
    const QString &story, const QString &out, const QString &old)
{
    QStringList arguments { story, QStringLiteral("--out"), out, QStringLiteral("--chapter"), QStringLiteral("0") };
    if (!old.isEmpty())
        arguments << QStringLiteral("--compare") << old;
    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_STORYBOARD_TOOL), arguments);
    if (!tool.waitForFinished(120000))
        return {};
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(u'\n');
    return { tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, lines.last() };
}

void TestStoryboardCompare::oneEditOfEachKind()
{
    TestProgram story;
    writePicture(story, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 30, 90));
    writeChapter(story, 0, kFirstVersion);
    QTemporaryDir before;
    QTemporaryDir after;
    QCOMPARE(runTool(story.storyPath(), before.path()).exitCode, 0);
    writeChapter(story, 0, kSecondVersion);

    const Outcome outcome = runTool(story.storyPath(), after.path(), before.path());
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY2(
        outcome.lastLine.startsWith(QStringLiteral("1 changed, 1 added, 1 removed (")), qPrintable(outcome.lastLine));

    // The same comparison in process, to see which stops it names.
    const StoryboardComparison comparison = compareStoryboards(before.path(), after.path());
    QVERIFY2(comparison.failure.isEmpty(), qPrintable(comparison.failure));
    QCOMPARE(int(comparison.changes.size()), 3);
    const StopChange &added = comparison.changes[0];
    QCOMPARE(added.kind, StopChange::Kind::Added);
    QCOMPARE(added.after->lines, QStringList { "差し込んだ台詞" });
    const StopChange &changed = comparison.changes[1];
    QCOMPARE(changed.kind, StopChange::Kind::Changed);
    QCOMPARE(changed.before->number, 3);
    QCOMPARE(changed.after->number, 4);
    QVERIFY(changed.textChanged);
    QVERIFY(changed.changedPixels > 0);
    const StopChange &removed = comparison.changes[2];
    QCOMPARE(removed.kind, StopChange::Kind::Removed);
    QCOMPARE(removed.before->lines, QStringList { "五つ目の台詞" });

    // The marked picture is red where the text differs and faded elsewhere:
    // the stage, the same in both, is untouched by red.
    const QImage marked(QDir(after.path()).filePath(changed.markedImage));
    QVERIFY(!marked.isNull());
    QVERIFY(QFileInfo::exists(QDir(after.path()).filePath(changed.oldImage)));
    QVERIFY(QFileInfo::exists(QDir(after.path()).filePath(removed.oldImage)));
    int redOnStage = 0;
    int redBelow = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) == qRgb(255, 0, 0))
                ++(y < 400 ? redOnStage : redBelow);
    QCOMPARE(redOnStage, 0);
    QVERIFY(redBelow > 0);

    QFile page(QDir(after.path()).filePath(QStringLiteral("changes.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY(html.contains(QStringLiteral("差し込んだ台詞")));
    QVERIFY(html.contains(QStringLiteral("三つ目の台詞を直した")));
    QVERIFY(html.contains(QStringLiteral("五つ目の台詞")));
    QVERIFY(!html.contains(QStringLiteral("四つ目の台詞")));
}

void TestStoryboardCompare::sameStoryHasNoChanges()
{
    TestProgram story;
    writePicture(story, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 30, 90));
    writeChapter(story, 0, kFirstVersion);
    QTemporaryDir before;
    QTemporaryDir after;
    QCOMPARE(runTool(story.storyPath(), before.path()).exitCode, 0);
    const Outcome outcome = runTool(story.storyPath(), after.path(), before.path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(
        outcome.lastLine.startsWith(QStringLiteral("0 changed, 0 added, 0 removed (")), qPrintable(outcome.lastLine));
}

void TestStoryboardCompare::missingTranscriptIsAFailure()
{
    TestProgram story;
    writeChapter(story, 0, { "9,0,,ひとこと" });
    QTemporaryDir empty;
    QTemporaryDir after;
    QCOMPARE(runTool(story.storyPath(), after.path(), empty.path()).exitCode, 1);
}

namespace {

std::vector<RecordedStop> stopsOf(const QStringList &texts)
{
    std::vector<RecordedStop> stops;
    for (const QString &text : texts) {
        RecordedStop stop;
        stop.number = int(stops.size()) + 1;
        stop.kind = QStringLiteral("message");
        stop.speaker = QStringLiteral("ミナ");
        stop.lines = QStringList { text };
        stops.push_back(stop);
    }
    return stops;
}

} // namespace

void TestStoryboardCompare::matchStops_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Each listed change: "+" added, "-" removed, "~" changed, with the
    // text of the stop (the new one for a change).
    QTest::addColumn<QStringList>("expected");

    const QString a = QStringLiteral("朝の挨拶をする");
    const QString b = QStringLiteral("丘の上の小さな村です");
    const QString c = QStringLiteral("また明日会いましょう");
    const QString changedB = QStringLiteral("丘の上の小さな町です");
    const QString other = QStringLiteral("全然違う台詞になった!?");
    QTest::newRow("nothing changed") << QStringList { a, b, c } << QStringList { a, b, c } << QStringList {};
    QTest::newRow("an insertion right before a change") << QStringList { a, b,
        c } << QStringList { a, other, changedB, c } << QStringList { "+" + other, "~" + changedB };
    QTest::newRow("a change right before an insertion") << QStringList { a, b,
        c } << QStringList { a, changedB, other, c } << QStringList { "~" + changedB, "+" + other };
    QTest::newRow("a line replaced by an unlike one")
        << QStringList { a, b, c } << QStringList { a, other, c } << QStringList { "-" + b, "+" + other };
    QTest::newRow("one of two alike lines removed")
        << QStringList { a, b, changedB, c } << QStringList { a, changedB, c } << QStringList { "-" + b };
    QTest::newRow("insertion at the start shifts nothing")
        << QStringList { a, b, c } << QStringList { other, a, b, c } << QStringList { "+" + other };
}

void TestStoryboardCompare::matchStops()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, expected);

    QStringList found;
    for (const StopChange &change : ::matchStops(stopsOf(before), stopsOf(after))) {
        // Matched stops come back for their pictures to be compared.
        if (change.kind == StopChange::Kind::Changed && !change.textChanged)
            continue;
        const QString mark = change.kind == StopChange::Kind::Added ? QStringLiteral("+")
            : change.kind == StopChange::Kind::Removed              ? QStringLiteral("-")
                                                                    : QStringLiteral("~");
        found << mark + (change.after ? change.after->lines : change.before->lines).join(u'/');
    }
    QCOMPARE(found, expected);
}

QTEST_MAIN(TestStoryboardCompare)
#include "tst_storyboardcompare.moc"
