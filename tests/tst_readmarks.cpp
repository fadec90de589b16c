// The read marks file: what it keeps and gives back, what happens to a
// damaged one, two copies of the program marking at once, and a writer
// killed in the middle of a write.

#include "settings/readmarks.h"

#include "support/stderrcapture.h"
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Marks of a few messages and a place, as a reading leaves them.
ReadMarks::Content someContent()
{
    ReadMarks::Content content;
    content.keys = { 3, 17, 0x8000000000000000ull, ~0ull };
    content.places[1] = ReadMarks::Place { 120, 17 };
    content.places[5] = ReadMarks::Place { 1, ~0ull };
    return content;
}

} // namespace

class TestReadMarks : public QObject {
    Q_OBJECT

private slots:
    void init();

    void marksAndPlacesComeBackInALaterSession();
    void keysFollowChapterAndText_data();
    void keysFollowChapterAndText();
    void damagedFileIsSetAsideAndReadingGoesOn_data();
    void damagedFileIsSetAsideAndReadingGoesOn();
    void damagedFileThatCannotBeSetAsideIsNotSaidToBe();
    void twoCopiesKeepEachOthersMarks();
    void failedWriteIsToldOnceAndLeavesTheFile();
    void noFileAtTheNameIsNeitherReadNorReplaced_data();
    void noFileAtTheNameIsNeitherReadNorReplaced();
    void killedWriterLeavesTheOldMarksOrTheNew();

private:
    ReadMarks makeMarks() const { return ReadMarks(m_path, m_lockPath); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_lockPath;
    QStringList m_notices;
};

void TestReadMarks::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = ReadMarks::filePathFor(m_dir->filePath(QStringLiteral("mirvane/mirvane.ini")));
    m_lockPath = m_dir->filePath(QStringLiteral("mirvane/mirvane.ini.lock"));
    m_notices.clear();
}

void TestReadMarks::marksAndPlacesComeBackInALaterSession()
{
    QCOMPARE(QFileInfo(m_path).fileName(), QStringLiteral("mirvane.readmarks"));
    {
        ReadMarks marks = makeMarks();
        marks.load();
        QCOMPARE(marks.count(), size_t(0));
        for (const ReadMarks::Key key : someContent().keys)
            marks.markRead(key);
        // A message read again is not a second mark.
        marks.markRead(17);
        marks.rememberPlace(1, { 120, 17 });
        marks.rememberPlace(3, { 40, 3 });
        marks.rememberPlace(5, { 1, ~0ull });
        marks.forgetPlace(3);
    }
    ReadMarks later = makeMarks();
    later.load();
    QCOMPARE(later.count(), size_t(4));
    for (const ReadMarks::Key key : someContent().keys)
        QVERIFY(later.isRead(key));
    QVERIFY(!later.isRead(4));
    for (int chapter = 0; chapter < ReadMarks::kChapters; ++chapter)
        QCOMPARE(later.place(chapter), someContent().places[size_t(chapter)]);
    // The file is the content and nothing else.
    QCOMPARE(readBytes(m_path), ReadMarks::toBytes(someContent()));
    QCOMPARE(QDir(QFileInfo(m_path).path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("mirvane.ini.lock"), QStringLiteral("mirvane.readmarks") }));
}

void TestReadMarks::keysFollowChapterAndText_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("same");

    QTest::newRow("the same message") << 1 << "カイル,一つ目。" << true;
    QTest::newRow("another chapter") << 2 << "カイル,一つ目。" << false;
    QTest::newRow("another speaker") << 1 << "ミナ,一つ目。" << false;
    QTest::newRow("a line more") << 1 << "カイル,一つ目。,二行目" << false;
    QTest::newRow("lines split elsewhere") << 1 << "カイル,一つ,目。" << false;
}

void TestReadMarks::keysFollowChapterAndText()
{
    QFETCH(int, chapter);
    QFETCH(QString, body);
    QFETCH(bool, same);
    const ReadMarks::Key key = ReadMarks::keyOf(1, u"カイル,一つ目。");
    QCOMPARE(ReadMarks::keyOf(chapter, body) == key, same);
}

void TestReadMarks::damagedFileIsSetAsideAndReadingGoesOn_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = ReadMarks::toBytes(someContent());
    QByteArray flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    QByteArray otherMagic = good;
    otherMagic[7] = '9';
    // Keys out of order under a right check sum: only a writer of its own
    // could make it, and a lookup in it would go wrong.
    ReadMarks::Content unordered = someContent();
    std::swap(unordered.keys[0], unordered.keys[1]);

    QTest::newRow("cut short") << good.left(good.size() - 3);
    QTest::newRow("a bit flipped") << flipped;
    QTest::newRow("another format") << otherMagic;
    QTest::newRow("keys out of order") << ReadMarks::toBytes(unordered);
    QTest::newRow("a text file") << QByteArray("[setting]\nChapter_no=3\n");
    QTest::newRow("longer than its count") << good + QByteArray(8, '\0');
}

void TestReadMarks::damagedFileIsSetAsideAndReadingGoesOn()
{
    QFETCH(QByteArray, bytes);
    writeBytes(m_path, bytes);
    ReadMarks marks = makeMarks();
    marks.setFailureNotice([this](const QString &text) { m_notices << text; });
    marks.load();

    QCOMPARE(marks.count(), size_t(0));
    QCOMPARE(marks.place(1), std::nullopt);
    QCOMPARE(m_notices.size(), 1);
    const QString asidePath = m_path + QStringLiteral(".damaged");
    QVERIFY(m_notices.front().contains(asidePath));
    QCOMPARE(readBytes(asidePath), bytes);
    // The marks file is whole again, and reading marks on.
    QVERIFY(ReadMarks::fromBytes(readBytes(m_path)));
    marks.markRead(99);
    ReadMarks later = makeMarks();
    later.load();
    QVERIFY(later.isRead(99));
    QCOMPARE(m_notices.size(), 1);
}

// Where the damaged file cannot be set aside (a folder of that name), the
// reader is not told that it was.
void TestReadMarks::damagedFileThatCannotBeSetAsideIsNotSaidToBe()
{
    writeBytes(m_path, QByteArray("not marks at all"));
    const QString asidePath = m_path + QStringLiteral(".damaged");
    QVERIFY(QDir().mkpath(asidePath));
    ReadMarks marks = makeMarks();
    marks.setFailureNotice([this](const QString &text) { m_notices << text; });
    StderrCapture capture;
    marks.load();
    const QString report = capture.finish();

    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(!m_notices.front().contains(QStringLiteral("set aside")), qPrintable(m_notices.front()));
    QVERIFY2(report.contains(QStringLiteral("could not be set aside as ") + asidePath), qPrintable(report));
    QVERIFY(QFileInfo(asidePath).isDir());
}

void TestReadMarks::twoCopiesKeepEachOthersMarks()
{
    ReadMarks first = makeMarks();
    ReadMarks second = makeMarks();
    first.load();
    second.load();
    first.markRead(1);
    first.rememberPlace(2, { 30, 1 });
    second.markRead(2);
    second.rememberPlace(3, { 40, 2 });
    // A place changed by one copy is its own for that chapter.
    second.rememberPlace(2, { 50, 2 });
    first.markRead(3);

    ReadMarks later = makeMarks();
    later.load();
    QCOMPARE(later.count(), size_t(3));
    QCOMPARE(later.place(2), std::optional(ReadMarks::Place { 50, 2 }));
    QCOMPARE(later.place(3), std::optional(ReadMarks::Place { 40, 2 }));
}

void TestReadMarks::failedWriteIsToldOnceAndLeavesTheFile()
{
    ReadMarks marks = makeMarks();
    marks.markRead(1);
    const QByteArray before = readBytes(m_path);
    // A file where the folder of the marks should be.
    QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("mirvane"), QStringLiteral("kept")));
    writeBytes(m_dir->filePath(QStringLiteral("mirvane")), "not a folder");
    marks.setFailureNotice([this](const QString &text) { m_notices << text; });
    marks.markRead(2);
    marks.rememberPlace(1, { 5, 2 });
    QCOMPARE(m_notices.size(), 1);
    QVERIFY(m_notices.front().contains(QStringLiteral("could not be saved")));
    // What was kept is still there, and in memory the reading goes on.
    QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("kept/mirvane.readmarks"))), before);
    QVERIFY(marks.isRead(2));
}

void TestReadMarks::noFileAtTheNameIsNeitherReadNorReplaced_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::newRow("a folder") << false;
    // Opened for reading, a named pipe would block the program.
    QTest::newRow("a named pipe") << true;
}

void TestReadMarks::noFileAtTheNameIsNeitherReadNorReplaced()
{
    QFETCH(bool, pipe);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(m_path));
    ReadMarks marks = makeMarks();
    marks.setFailureNotice([this](const QString &text) { m_notices << text; });
    marks.load();
    QCOMPARE(marks.count(), size_t(0));
    marks.markRead(1);
    marks.markRead(2);
    QCOMPARE(m_notices.size(), 1);
    QVERIFY(m_notices.front().contains(QStringLiteral("no file")));
    QCOMPARE(QFileInfo(m_path).isDir(), !pipe);
    QVERIFY(marks.isRead(2));
}

void TestReadMarks::killedWriterLeavesTheOldMarksOrTheNew()
{
    // A long story's marks, so that each write takes long enough to be cut
    // in the middle; the writer adds odd keys to these even ones.
    ReadMarks::Content preloaded;
    for (ReadMarks::Key key = 2; key <= 120000; key += 2)
        preloaded.keys.push_back(key);
    preloaded.places[2] = ReadMarks::Place { 7, 2 };

    // The kills must fall anywhere inside the next few writes, however long
    // one takes in this build and on this machine (a sanitizer build takes
    // many times as long): one write is timed here first.
    const QString timedPath = m_path + QStringLiteral(".timed");
    writeBytes(timedPath, ReadMarks::toBytes(preloaded));
    QElapsedTimer timer;
    {
        ReadMarks timed(timedPath, m_lockPath);
        timed.load();
        timer.start();
        timed.markRead(1);
    }
    const quint32 killWindowUs = quint32(std::max<qint64>(4 * timer.nsecsElapsed() / 1000, 40000));
    QFile::remove(timedPath);
    writeBytes(m_path, ReadMarks::toBytes(preloaded));

    QRandomGenerator random(20261225);
    size_t added = 0;
    QSet<size_t> writesPerRun;
    constexpr int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(VELDRANA_SETTINGS_WRITER), { QStringLiteral("--marks"), m_path, m_lockPath });
        // Once it has written, let it go on for a random while, long enough
        // to land anywhere inside a later write.
        QVERIFY2(writer.waitForReadyRead(10000), "the writer did not start writing");
        QThread::usleep(random.bounded(killWindowUs));
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));

        const std::optional<ReadMarks::Content> content = ReadMarks::fromBytes(readBytes(m_path));
        QVERIFY2(content, qPrintable(QStringLiteral("run %1: the file is damaged").arg(run)));
        QCOMPARE(content->places, preloaded.places);
        // Every write added the next odd key: the file holds the preloaded
        // keys and a run of odd ones from 1, never a gap, and at least the
        // one the writer had written when it said so.
        const size_t nowAdded = content->keys.size() - preloaded.keys.size();
        QVERIFY(nowAdded > added);
        for (ReadMarks::Key key = 2; key <= 120000; key += 2)
            QVERIFY(std::binary_search(content->keys.begin(), content->keys.end(), key));
        QVERIFY(std::binary_search(content->keys.begin(), content->keys.end(), 2 * nowAdded - 1));
        writesPerRun << nowAdded - added;
        added = nowAdded;
    }
    // Runs that wrote different numbers of times show that the kills fell
    // at different points.
    QVERIFY(writesPerRun.size() > 1);

    // A write after the kills clears what they had begun.
    ReadMarks marks = makeMarks();
    marks.load();
    marks.markRead(0);
    QCOMPARE(QDir(QFileInfo(m_path).path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("mirvane.ini.lock"), QStringLiteral("mirvane.readmarks") }));
    QCOMPARE(marks.count(), preloaded.keys.size() + added + 1);
}

QTEST_MAIN(TestReadMarks)
#include "tst_readmarks.moc"
