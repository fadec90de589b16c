/*
 * Checks the storyboard comparison from two sides: by running the tool as a separate process and
 * reading its exit code and last output line, and by calling compareStoryboards and matchStops
 * directly to see which stops they pair. The process tests write a small story, make an old
 * storyboard where one is needed, then run the tool again with that folder to compare against. The
 * exit codes expected are 0 for no changes, 3 for changes, 1 for an old transcript that can't be
 * used and 2 for an old folder that can't be accepted. The picture test writes both storyboard
 * folders by hand, and the matching test builds its stops in memory. Tests share only the two
 * message lists and the helpers, since each makes its own temporary folders.
 */
#include "support/readerfixture.h"
#include "support/testprogram.h"
#include "support/watchdog.h"
#include "tools/storyboard/storyboardcompare.h"

#include <QImage>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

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
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // each row it added, so the two names must stay in step.
    void oldFolderThatCannotBeComparedIsRefusedFirst_data();
    void oldFolderThatCannotBeComparedIsRefusedFirst();
    void oldPicturesAreTakenOnlyFromInsideTheOldFolder();
    void matchStops_data();
    void matchStops();

private:
    struct Outcome {
        // Stays -1 for a run that crashed, so a crash can't pass for one of the tool's own exit
        // codes.
        int exitCode { -1 };
        QString lastLine;
    };
    // A run that has not ended within the time limit (a hang on a named
    // pipe) is killed and gives exit code -2.
    Outcome runTool(const QString &story, const QString &out, const QString &old = {}, int limitMs = 120000);
};

namespace {

// Five messages, numbered as stops 1 to 5. The leading "3,1" row makes no stop of its own, which
// is why the third message is expected as stop 3.
const QStringList kFirstVersion {
    "3,1",
    "8,1,甲,一つ目の台詞",
    "8,2,乙,二つ目の台詞",
    "8,1,甲,三つ目の台詞",
    "8,2,乙,四つ目の台詞",
    "8,1,甲,五つ目の台詞",
};

// Against the first list, the insertion becomes stop 2, so the old stop 2 moves to 3, the reworded
// old stop 3 to 4 and the old stop 4 to 5. The old stop 5 has no counterpart.
const QStringList kSecondVersion {
    "3,1",
    "8,1,甲,一つ目の台詞",
    "8,3,丙,差し込んだ台詞",
    "8,2,乙,二つ目の台詞",
    "8,1,甲,三つ目の台詞を直した",
    "8,2,乙,四つ目の台詞",
};

} // namespace

// Runs the tool on chapter 0 and waits for it to end. An empty old path leaves out --compare, so
// the same helper both makes a plain storyboard and compares with an earlier one.
TestStoryboardCompare::Outcome TestStoryboardCompare::runTool(
    const QString &story, const QString &out, const QString &old, int limitMs)
{
    QStringList arguments { story, QStringLiteral("--out"), out, QStringLiteral("--chapter"), QStringLiteral("0") };
    if (!old.isEmpty())
        arguments << QStringLiteral("--compare") << old;
    QProcess tool;
    tool.start(QStringLiteral(VELDRANA_STORYBOARD_TOOL), arguments);
    // waitForFinished also returns false when the process could not be started, so a wrong tool
    // path gives -2 as well.
    if (!tool.waitForFinished(limitMs)) {
        tool.kill();
        // Waits again after the kill so that the process has ended before the QProcess object is
        // destroyed.
        tool.waitForFinished();
        return { -2, QStringLiteral("did not finish") };
    }
    // Trimming first drops the final newline, which would otherwise leave an empty last element.
    // Splitting empty output still gives one empty string, so last() has an element to return.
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
    // The first version must be drawn before the chapter is overwritten, because both versions use
    // the same story folder and only the storyboard in the before folder keeps the old text.
    QCOMPARE(runTool(story.storyPath(), before.path()).exitCode, 0);
    writeChapter(story, 0, kSecondVersion);

    const Outcome outcome = runTool(story.storyPath(), after.path(), before.path());
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY2(
        outcome.lastLine.startsWith(QStringLiteral("1 changed, 1 added, 1 removed (")), qPrintable(outcome.lastLine));

    // The same comparison in process, to see which stops it names.
    const StoryboardComparison comparison = compareStoryboards(before.path(), after.path());
    QVERIFY2(comparison.failure.isEmpty(), qPrintable(comparison.failure));
    // The count is checked before the elements are used: QCOMPARE leaves the test on a mismatch,
    // so the indexes 0 to 2 below stay in range. The changes are expected in story order.
    QCOMPARE(int(comparison.changes.size()), 3);
    const StopChange &added = comparison.changes[0];
    QCOMPARE(added.kind, StopChange::Kind::Added);
    QCOMPARE(added.after->lines, QStringList { "差し込んだ台詞" });
    const StopChange &changed = comparison.changes[1];
    QCOMPARE(changed.kind, StopChange::Kind::Changed);
    // The old stop 3 is paired with the new stop 4, which shows that stops are matched by content
    // and not by number.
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
    // The background is 400 pixels high, so rows 0 to 399 count as the stage and the rows from 400
    // down as the area where the message text is drawn.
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
    // This message only moved from stop 4 to stop 5, so it must not be listed as a change.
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
    // The pictures of an earlier comparison in the folder, and a file of the
    // author's beside them.
    const QDir changes(QDir(after.path()).filePath(QStringLiteral("changes")));
    // Creates the changes folder itself, so that files can be put there before the tool has run.
    QVERIFY(changes.mkpath(QStringLiteral(".")));
    // The first two names have the numbered form the comparison gives its own pictures and must be
    // gone afterwards. The name old-draft.png shares the prefix but has no number, so it must
    // survive along with keep.txt.
    for (const char *name : { "marked-0004.png", "old-0003.png", "keep.txt", "old-draft.png" }) {
        QFile file(changes.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    const Outcome outcome = runTool(story.storyPath(), after.path(), before.path());
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(
        outcome.lastLine.startsWith(QStringLiteral("0 changed, 0 added, 0 removed (")), qPrintable(outcome.lastLine));
    QCOMPARE(changes.entryList(QDir::Files, QDir::Name), (QStringList { "keep.txt", "old-draft.png" }));
}

void TestStoryboardCompare::missingTranscriptIsAFailure()
{
    TestProgram story;
    writeChapter(story, 0, { "9,0,,ひとこと" });
    QTemporaryDir empty;
    QTemporaryDir after;
    // The old folder exists but holds no transcript, which gives 1; a folder that doesn't exist at
    // all gives 2.
    QCOMPARE(runTool(story.storyPath(), after.path(), empty.path()).exitCode, 1);
}

void TestStoryboardCompare::oldFolderThatCannotBeComparedIsRefusedFirst_data()
{
    // The values are keywords that the test turns into a file layout, not paths.
    QTest::addColumn<QString>("old");
    QTest::addColumn<int>("exitCode");

    // A missing folder is a mistake on the command line; a link to the
    // folder written into would have the old storyboard overwritten and
    // then compared with itself.
    QTest::newRow("missing folder") << "missing" << 2;
    QTest::newRow("link to the output folder") << "link to out" << 2;
    // Neither a pipe nor a device is a transcript: the one would hang the
    // tool, the other reads as no stops at all.
    QTest::newRow("transcript is a named pipe") << "pipe" << 1;
    QTest::newRow("transcript is /dev/zero") << "zero" << 1;
}

// Whatever is wrong with the old folder is told before the new storyboard
// is written.
void TestStoryboardCompare::oldFolderThatCannotBeComparedIsRefusedFirst()
{
    QFETCH(QString, old);
    QFETCH(int, exitCode);
    TestProgram story;
    writeChapter(story, 0, { "9,0,,ひとこと" });
    QTemporaryDir work;
    const QDir dir(work.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString oldFolder = dir.filePath(QStringLiteral("old"));
    QByteArray transcriptBefore;
    if (old == QStringLiteral("link to out")) {
        // The link case needs an existing storyboard in the output folder, so the tool is run once
        // without a comparison before the link to that folder is made.
        QCOMPARE(runTool(story.storyPath(), out).exitCode, 0);
        QFile transcript(QDir(out).filePath(QStringLiteral("transcript.jsonl")));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        transcriptBefore = transcript.readAll();
        QVERIFY(QFile::link(out, oldFolder));
    } else if (old != QStringLiteral("missing")) {
        QVERIFY(dir.mkdir(QStringLiteral("old")));
        const QString transcript = QDir(oldFolder).filePath(QStringLiteral("transcript.jsonl"));
        // Opening a named pipe to read blocks until something opens it to write, and nothing here
        // does. A tool that tried it would run into the time limit and give -2 instead of the
        // expected 1.
        if (old == QStringLiteral("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(transcript).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), transcript));
    }

    // A shorter limit than the default, so that a hang on the pipe fails the row after 30 seconds.
    const Outcome outcome = runTool(story.storyPath(), out, oldFolder, 30000);
    QCOMPARE(outcome.exitCode, exitCode);
    // Here the output folder was filled by the first run, so its transcript is compared with the
    // saved bytes. In the other rows nothing has created the folder yet, and its absence shows
    // that nothing was written.
    if (old == QStringLiteral("link to out")) {
        QFile transcript(QDir(out).filePath(QStringLiteral("transcript.jsonl")));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        QCOMPARE(transcript.readAll(), transcriptBefore);
        QVERIFY(!QFileInfo::exists(QDir(out).filePath(QStringLiteral("changes.html"))));
    } else {
        QVERIFY2(!QFileInfo::exists(out), "the new storyboard was written before the old one was refused");
    }
}

// A transcript names its stops' pictures; the old storyboard's are copied
// beside changes.html. A name that leaves the old folder, or a file that is
// no picture file, is shown as a missing picture and copied nowhere.
void TestStoryboardCompare::oldPicturesAreTakenOnlyFromInsideTheOldFolder()
{
    QTemporaryDir work;
    const QDir dir(work.path());
    QVERIFY(dir.mkdir(QStringLiteral("old")) && dir.mkdir(QStringLiteral("new")));
    const QDir oldDir(dir.filePath(QStringLiteral("old")));
    const QDir newDir(dir.filePath(QStringLiteral("new")));
    // Each source has its own colour: red outside the old folder, blue inside it and green for the
    // new pictures. The colour of a copied picture therefore tells where it came from.
    QImage secret(4, 4, QImage::Format_RGB32);
    secret.fill(Qt::red);
    QVERIFY(secret.save(dir.filePath(QStringLiteral("secret.png")), "PNG"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(oldDir.filePath(QStringLiteral("inside.png")), "PNG"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret.png")), oldDir.filePath(QStringLiteral("link.png"))));
    QCOMPARE(::mkfifo(QFile::encodeName(oldDir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);

    // The same stops in both, so that each old picture is compared with
    // the new one; only the names of the old pictures differ.
    const QStringList oldNames { "../secret.png", dir.filePath(QStringLiteral("secret.png")), "link.png", "pipe.png",
        "inside.png" };
    QByteArray oldTranscript;
    QByteArray newTranscript;
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const QString text = QStringLiteral("台詞%1").arg(i);
        const QString newName = QStringLiteral("stop-%1.png").arg(i);
        QImage shown(4, 4, QImage::Format_RGB32);
        shown.fill(Qt::green);
        QVERIFY(shown.save(newDir.filePath(newName), "PNG"));
        // Builds one transcript line. The compact form puts no line breaks inside the object, so
        // each line of the file holds exactly one stop.
        const auto record = [&](const QString &image) {
            return QJsonDocument(QJsonObject { { "stop", int(i) + 1 }, { "chapter", 0 }, { "file", "dat/r00" },
                                     { "line", int(i) + 1 }, { "kind", "message" }, { "speaker", "" },
                                     { "lines", QJsonArray { text } }, { "image", image } })
                       .toJson(QJsonDocument::Compact)
                + '\n';
        };
        oldTranscript += record(oldNames[i]);
        newTranscript += record(newName);
    }
    // Returns whether every byte was accepted, so that the caller can check it with QVERIFY. The
    // file is closed when the function returns, before the comparison reads it.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(oldDir.filePath(QStringLiteral("transcript.jsonl")), oldTranscript));
    QVERIFY(write(newDir.filePath(QStringLiteral("transcript.jsonl")), newTranscript));

    // Declared outside the block so that the result outlives the watchdog, which covers only the
    // comparison. That call runs in this process, where the time limit of runTool can't end a
    // hang.
    StoryboardComparison comparison;
    {
        const Watchdog watchdog(std::chrono::seconds(10), "comparing with a picture that is a named pipe");
        comparison = compareStoryboards(oldDir.path(), newDir.path());
    }
    QVERIFY2(comparison.failure.isEmpty(), qPrintable(comparison.failure));
    QCOMPARE(int(comparison.changes.size()), int(oldNames.size()));
    for (qsizetype i = 0; i < oldNames.size(); ++i) {
        const StopChange &change = comparison.changes[size_t(i)];
        // The text is the same in both, so these stops count as changed through their pictures
        // alone, whether the old picture differs (blue against green) or could not be used.
        QCOMPARE(change.kind, StopChange::Kind::Changed);
        QCOMPARE(change.oldImage.isEmpty(), oldNames[i] != QStringLiteral("inside.png"));
    }
    // Copies are named after the stop number padded to four digits, so the one accepted picture,
    // at stop 5, becomes old-0005.png.
    QCOMPARE(QDir(newDir.filePath(QStringLiteral("changes"))).entryList({ "old-*" }, QDir::Files),
        QStringList { "old-0005.png" });
    QCOMPARE(QImage(newDir.filePath(comparison.changes.back().oldImage)).pixel(0, 0), QColor(Qt::blue).rgb());
    QFile page(newDir.filePath(QStringLiteral("changes.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The page must not even name a refused picture; the four refused ones appear as missing.
    QVERIFY(!html.contains(QStringLiteral("secret")));
    QCOMPARE(html.count(QStringLiteral("<div class=\"missing\">")), 4);
}

namespace {

// Makes stops numbered from 1 that share kind and speaker, so that the text is all that can tell
// them apart when they are matched.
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
    // Differs from b in one of its ten characters, so the two are alike enough to be paired as a
    // change, while the text in other is unlike all of them.
    const QString changedB = QStringLiteral("丘の上の小さな町です");
    const QString other = QStringLiteral("全然違う台詞になった!?");
    QTest::newRow("nothing changed") << QStringList { a, b, c } << QStringList { a, b, c } << QStringList {};
    QTest::newRow("an insertion right before a change") << QStringList { a, b,
        c } << QStringList { a, other, changedB, c } << QStringList { "+" + other, "~" + changedB };
    QTest::newRow("a change right before an insertion") << QStringList { a, b,
        c } << QStringList { a, changedB, other, c } << QStringList { "~" + changedB, "+" + other };
    // Texts too unlike to be paired are reported as a removal and an addition, with the removal
    // first.
    QTest::newRow("a line replaced by an unlike one")
        << QStringList { a, b, c } << QStringList { a, other, c } << QStringList { "-" + b, "+" + other };
    // An exact match wins over a merely similar one: changedB pairs with itself, leaving b as the
    // removed stop, instead of b being reported as changed and the old changedB as removed.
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
    // The leading :: is needed because the test slot has the same name and would otherwise hide
    // the function being tested.
    for (const StopChange &change : ::matchStops(stopsOf(before), stopsOf(after))) {
        // Matched stops come back for their pictures to be compared.
        if (change.kind == StopChange::Kind::Changed && !change.textChanged)
            continue;
        const QString mark = change.kind == StopChange::Kind::Added ? QStringLiteral("+")
            : change.kind == StopChange::Kind::Removed              ? QStringLiteral("-")
                                                                    : QStringLiteral("~");
        // A removed stop has no new side, so its old text is used; added and changed stops show
        // the new text.
        found << mark + (change.after ? change.after->lines : change.before->lines).join(u'/');
    }
    QCOMPARE(found, expected);
}

QTEST_MAIN(TestStoryboardCompare)
#include "tst_storyboardcompare.moc"
