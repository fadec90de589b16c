// A file's change reports must tell of every change made after its mark,
// and of nothing else; a file whose changes may not be reported gets no
// mark at all.

#include "os/filechangenotices.h"

#include <cstdio>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::optional<FileChangeNotices::Mark> markOf(FileChangeNotices &notices, const QString &path)
{
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    return stamp ? notices.markBefore(path, *stamp) : std::nullopt;
}

} // namespace

class TestFileChangeNotices : public QObject {
    Q_OBJECT

private slots:
    void reportsWhatChangedTheFile_data();
    void reportsWhatChangedTheFile();
    void changeStaysReportedAmongManyNames();
    void noMarkForWhatCannotBeVouchedFor_data();
    void noMarkForWhatCannotBeVouchedFor();
};

void TestFileChangeNotices::reportsWhatChangedTheFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unchanged");

    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("read") << "read" << true;
    QTest::newRow("another file of the folder written") << "neighbour" << true;
    QTest::newRow("written over, same size") << "rewrite" << false;
    QTest::newRow("written over, time set back") << "time set back" << false;
    QTest::newRow("another file moved over it") << "replace" << false;
    QTest::newRow("removed and written again") << "recreate" << false;
    QTest::newRow("its folder moved away, another in its place") << "folder swapped" << false;
}

void TestFileChangeNotices::reportsWhatChangedTheFile()
{
    QFETCH(QString, change);
    QFETCH(bool, unchanged);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("img")));
    const QString path = root.filePath(QStringLiteral("img/back01"));
    const QDateTime written = QDateTime::currentDateTime().addSecs(-60);
    writeFile(path, "first picture");
    FileChangeNotices notices;
    const std::optional<FileChangeNotices::Mark> mark = markOf(notices, path);
    QVERIFY(mark);

    if (change == QLatin1String("read")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first picture"));
    } else if (change == QLatin1String("neighbour")) {
        writeFile(root.filePath(QStringLiteral("img/ed01")), "another picture");
    } else if (change == QLatin1String("rewrite")) {
        writeFile(path, "other picture");
    } else if (change == QLatin1String("time set back")) {
        writeFile(path, "other picture");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("replace")) {
        writeFile(root.filePath(QStringLiteral("img/new")), "other picture");
        QVERIFY(::rename(QFile::encodeName(root.filePath(QStringLiteral("img/new"))).constData(),
                    QFile::encodeName(path).constData())
            == 0);
    } else if (change == QLatin1String("recreate")) {
        QVERIFY(QFile::remove(path));
        writeFile(path, "other picture");
    } else if (change == QLatin1String("folder swapped")) {
        QVERIFY(QDir(root.path()).rename(QStringLiteral("img"), QStringLiteral("old")));
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("img")));
        writeFile(path, "other picture");
    }

    // The report alone tells, whatever the time stamps show: on a file
    // system whose stamps move by the clock's tick, a change within one
    // tick of the mark keeps them.
    QCOMPARE(notices.changeReportedSince(*mark), !unchanged);
    QCOMPARE(notices.unchangedSince(path, *mark), unchanged);
}

// A folder where many files come and go keeps its reports bounded; a change
// reported before so many others must not be forgotten with them.
void TestFileChangeNotices::changeStaysReportedAmongManyNames()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("back01"));
    writeFile(path, "first picture");
    FileChangeNotices notices;
    const std::optional<FileChangeNotices::Mark> mark = markOf(notices, path);
    QVERIFY(mark);
    writeFile(path, "other picture");
    QVERIFY(notices.changeReportedSince(*mark));
    for (int i = 0; i < 5000; ++i) {
        writeFile(folder.filePath(QStringLiteral("swap%1").arg(i)), "x");
        // Taken in as they come, as a reading would, so that none is lost
        // for want of room in the kernel's queue.
        if (i % 100 == 0)
            notices.changeReportedSince(*mark);
    }
    QVERIFY(notices.changeReportedSince(*mark));
}

void TestFileChangeNotices::noMarkForWhatCannotBeVouchedFor_data()
{
    QTest::addColumn<QString>("kind");

    // A change through the other name is reported in the other folder.
    QTest::newRow("a file with a second name elsewhere") << "second name";
    QTest::newRow("a symbolic link to a file elsewhere") << "symbolic link";
}

void TestFileChangeNotices::noMarkForWhatCannotBeVouchedFor()
{
    QFETCH(QString, kind);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("img")));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("elsewhere")));
    const QString path = root.filePath(QStringLiteral("img/back01"));
    const QString other = root.filePath(QStringLiteral("elsewhere/back01"));
    writeFile(other, "first picture");
    if (kind == QLatin1String("second name"))
        QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    else
        QVERIFY(QFile::link(other, path));

    FileChangeNotices notices;
    QVERIFY(!markOf(notices, path));
}

QTEST_MAIN(TestFileChangeNotices)
#include "tst_filechangenotices.moc"
