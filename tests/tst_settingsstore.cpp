#include "os/filelock.h"
#include "settings/settingsstore.h"
#include "support/stderrcapture.h"
#include "support/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A name with everything that a line-based file could trip over.
QString awkwardLongName()
{
    QString name;
    for (int i = 0; i < 600; ++i)
        name += QStringLiteral("ルシ, \"ファー\" = ; # \\ ＠ %1\n").arg(i);
    return name;
}

enum class Failure { ReadOnlyFolder, ReadOnlyFile, FullDisk, FolderIsAFile };

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultFilePathIsUnderTheUsersConfigFolder();
    void missingKeyGivesTheDefault_data();
    void missingKeyGivesTheDefault();
    void readCreatesNothing();
    void writtenTextReadsBackIdentical_data();
    void writtenTextReadsBackIdentical();
    void handEditedFileIsRead_data();
    void handEditedFileIsRead();
    void writeCreatesTheFolderAndStoresNumbersPlainly();
    void writeKeepsEverythingElseInTheFile();
    void shiftJisLineSurvivesTheNextWrite();
    void failedWriteReportsAndKeepsTheOldFile_data();
    void failedWriteReportsAndKeepsTheOldFile();
    void failureIsToldOnceForEachKindAndTriedAgain_data();
    void failureIsToldOnceForEachKindAndTriedAgain();
    void twoStoresOnOneFileKeepEachOthersKeys();
    void twoProcessesWritingAtOnceKeepEachOthersKeys();
    void killedWriterLeavesEveryKeyOldOrNew();
    void lockOfAKilledCopyIsFreeAtOnce();
    void leftoversOfEarlierVersionsNeitherDelayNorFail_data();
    void leftoversOfEarlierVersionsNeitherDelayNorFail();
    void leftoverUnfinishedFilesAreRemoved_data();
    void leftoverUnfinishedFilesAreRemoved();
    void leftoverOfAKilledWriteIsClearedAtStart();
    void storeThatIsNoFileGivesTheDefaultsWithANotice_data();
    void storeThatIsNoFileGivesTheDefaultsWithANotice();
    void linkedStoreIsWrittenThroughItsLink();

private:
    QString startWriter(QProcess &process, int rounds, const QStringList &keyValues);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSettingsStore::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("mirvane/mirvane.ini"));
}

void TestSettingsStore::shiftJisLineSurvivesTheNextWrite()
{
    // A name edited by hand with a Shift-JIS editor: the store reads it, and
    // the next write, which rewrites the whole file, keeps it.
    writeBytes(m_path, QByteArray("[setting]\r\nChara_nm=\x97\x45\x8e\xd2\r\nMessage_speed=2\r\n"));
    SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("Chara_nm"), {}), QStringLiteral("勇者"));
    QVERIFY(store.write(QStringLiteral("Message_speed"), QStringLiteral("3")));
    QCOMPARE(SettingsStore(m_path).read(QStringLiteral("Chara_nm"), {}), QStringLiteral("勇者"));
    QCOMPARE(SettingsStore(m_path).read(QStringLiteral("Message_speed"), {}), QStringLiteral("3"));
}

void TestSettingsStore::defaultFilePathIsUnderTheUsersConfigFolder()
{
    // Test mode redirects the location into a test folder; the real rule,
    // XDG_CONFIG_HOME, only shows with it off. Nothing is written here.
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    QStandardPaths::setTestModeEnabled(false);
    const QString path = SettingsStore::defaultFilePath();
    QStandardPaths::setTestModeEnabled(true);
    if (oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfigHome);

    QCOMPARE(path, m_dir->path() + QStringLiteral("/mirvane/mirvane.ini"));
    QVERIFY(!QFileInfo::exists(path));
}

void TestSettingsStore::missingKeyGivesTheDefault_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all

    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("no section") << QByteArray("Chara_nm=elsewhere\n");
    QTest::newRow("other section only") << QByteArray("[other]\nChara_nm=elsewhere\n");
    QTest::newRow("other keys only") << QByteArray("[setting]\nChapter_no=3\n");
    QTest::newRow("commented out") << QByteArray("[setting]\n;Chara_nm=x\n# Chara_nm=y\n");
}

void TestSettingsStore::missingKeyGivesTheDefault()
{
    QFETCH(QByteArray, content);
    if (!content.isNull())
        writeBytes(m_path, content);
    const SettingsStore store(m_path);
    QCOMPARE(store.read(settingskeys::kCharaName, QStringLiteral("ルシファー")), QStringLiteral("ルシファー"));
}

void TestSettingsStore::readCreatesNothing()
{
    const SettingsStore store(m_path);
    QCOMPARE(store.read(settingskeys::kChapterNo, QStringLiteral("0")), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_path).path()));

    // Nor a file or a lock file in a folder that already exists.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    QCOMPARE(store.read(settingskeys::kChapterNo, QStringLiteral("0")), QStringLiteral("0"));
    QVERIFY(QDir(QFileInfo(m_path).path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestSettingsStore::writtenTextReadsBackIdentical_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("japanese") << QStringLiteral("ルシファー");
    QTest::newRow("spaces around") << QStringLiteral("  ルシ ファー  ");
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("empty") << QString();
    QTest::newRow("tab") << QStringLiteral("\tname\t");
    QTest::newRow("commas") << QStringLiteral("a, b, c");
    QTest::newRow("one comma") << QStringLiteral("a,b");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\" and \"");
    QTest::newRow("leading quote") << QStringLiteral("\"");
    QTest::newRow("equals") << QStringLiteral("a=b=");
    QTest::newRow("semicolon") << QStringLiteral(";comment?");
    QTest::newRow("hash") << QStringLiteral("# not a comment");
    QTest::newRow("section-like") << QStringLiteral("[other]");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\");
    QTest::newRow("escape-like") << QStringLiteral("\\n \\\" \\u0041 \\x");
    QTest::newRow("full-width at") << QStringLiteral("＠＠");
    QTest::newRow("newline") << QStringLiteral("first\nsecond\n");
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb\r");
    QTest::newRow("control character") << QStringLiteral("a\x01\x1f\x7f");
    QTest::newRow("variant-like") << QStringLiteral("@Variant(\\0\\0\\0\\x7f)");
    QTest::newRow("emoji") << QStringLiteral("🐉 dragon");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x");
    QTest::newRow("bom") << QString(QChar(0xFEFF)) + QStringLiteral("x");
    QTest::newRow("number-like") << QStringLiteral("007");
    QTest::newRow("very long, every hazard") << awkwardLongName();
}

void TestSettingsStore::writtenTextReadsBackIdentical()
{
    QFETCH(QString, name);
    SettingsStore writer(m_path);
    // Keys on both sides of the name show that it did not spill into them.
    QVERIFY(writer.write(settingskeys::kChapterNo, QStringLiteral("2")));
    QVERIFY(writer.write(settingskeys::kCharaName, name));
    QVERIFY(writer.write(settingskeys::kMessageSpeed, QStringLiteral("3")));

    const SettingsStore reader(m_path);
    QCOMPARE(reader.read(settingskeys::kCharaName, QStringLiteral("default")), name);
    QCOMPARE(reader.read(settingskeys::kChapterNo, QString()), QStringLiteral("2"));
    QCOMPARE(reader.read(settingskeys::kMessageSpeed, QString()), QStringLiteral("3"));

    // Writing it again over itself changes nothing.
    const QByteArray before = readBytes(m_path);
    QVERIFY(writer.write(settingskeys::kCharaName, name));
    QCOMPARE(readBytes(m_path), before);
}

void TestSettingsStore::handEditedFileIsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[setting]\nChara_nm=Lucy\n") << QStringLiteral("Lucy");
    QTest::newRow("unquoted commas stay one text")
        << QByteArray("[setting]\nChara_nm=a, b, c\n") << QStringLiteral("a, b, c");
    QTest::newRow("blanks around key and value")
        << QByteArray("[setting]\n  Chara_nm  =  Lucy  \n") << QStringLiteral("Lucy");
    QTest::newRow("quoted keeps blanks") << QByteArray("[setting]\nChara_nm=\"  Lucy  \"\n")
                                         << QStringLiteral("  Lucy  ");
    QTest::newRow("text after closing quote")
        << QByteArray("[setting]\nChara_nm=\"Lucy\" ; note\n") << QStringLiteral("Lucy");
    QTest::newRow("unterminated quote") << QByteArray("[setting]\nChara_nm=\"Lucy\n") << QStringLiteral("Lucy");
    QTest::newRow("unquoted backslashes")
        << QByteArray("[setting]\nChara_nm=C:\\dir\\x\n") << QStringLiteral("C:\\dir\\x");
    QTest::newRow("empty value") << QByteArray("[setting]\nChara_nm=\n") << QString();
    QTest::newRow("key in other case") << QByteArray("[Setting]\nchara_NM=Lucy\n") << QStringLiteral("Lucy");
    QTest::newRow("last duplicate wins") << QByteArray(
        "[setting]\nChara_nm=first\n[other]\nChara_nm=no\n[setting]\nChara_nm=last\n")
                                         << QStringLiteral("last");
    QTest::newRow("crlf and bom") << QByteArray("\xEF\xBB\xBF[setting]\r\nChara_nm=\xE3\x83\xAB\xE3\x82\xB7\r\n")
                                  << QStringLiteral("ルシ");
    QTest::newRow("no final newline") << QByteArray("[setting]\nChara_nm=Lucy") << QStringLiteral("Lucy");
}

void TestSettingsStore::handEditedFileIsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    writeBytes(m_path, content);
    SettingsStore store(m_path);
    QCOMPARE(store.read(settingskeys::kCharaName, QStringLiteral("default")), expected);

    // A write of another key leaves the hand-edited value readable as it was.
    QVERIFY(store.write(settingskeys::kSoundUse, QStringLiteral("0")));
    QCOMPARE(store.read(settingskeys::kCharaName, QStringLiteral("default")), expected);
    QCOMPARE(store.read(settingskeys::kSoundUse, QString()), QStringLiteral("0"));
}

void TestSettingsStore::writeCreatesTheFolderAndStoresNumbersPlainly()
{
    QVERIFY(!QFileInfo::exists(QFileInfo(m_path).path()));
    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kMessageTimer, QStringLiteral("10")));
    QVERIFY(store.write(settingskeys::kCharaName, QStringLiteral("ルシファー")));
    QCOMPARE(
        QString::fromUtf8(readBytes(m_path)), QStringLiteral("[setting]\nMessage_timer=10\nChara_nm=\"ルシファー\"\n"));
}

void TestSettingsStore::writeKeepsEverythingElseInTheFile()
{
    const QByteArray before = "; kept by hand\n"
                              "[other]\n"
                              "Chara_nm=not ours\n"
                              "\n"
                              "[setting]\n"
                              "chara_nm=old\n"
                              "# a note\n"
                              "Sound_use=0\n"
                              "\n"
                              "[last]\n"
                              "x=1\n";
    writeBytes(m_path, before);
    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kCharaName, QStringLiteral("new")));
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("4")));

    // The existing key keeps its spelling; a new key joins its section.
    const QByteArray after = "; kept by hand\n"
                             "[other]\n"
                             "Chara_nm=not ours\n"
                             "\n"
                             "[setting]\n"
                             "chara_nm=new\n"
                             "# a note\n"
                             "Sound_use=0\n"
                             "Chapter_no=4\n"
                             "\n"
                             "[last]\n"
                             "x=1\n";
    QCOMPARE(readBytes(m_path), after);
}

void TestSettingsStore::failedWriteReportsAndKeepsTheOldFile_data()
{
    QTest::addColumn<Failure>("failure");

    QTest::newRow("read-only folder") << Failure::ReadOnlyFolder;
    // Made read-only by the reader to keep it as it is; the superuser could
    // still write it, and is held back the same way.
    QTest::newRow("read-only file") << Failure::ReadOnlyFile;
    QTest::newRow("full disk") << Failure::FullDisk;
    QTest::newRow("folder is a file") << Failure::FolderIsAFile;
}

void TestSettingsStore::failedWriteReportsAndKeepsTheOldFile()
{
    QFETCH(Failure, failure);
    QString path = m_path;
    const QString folder = QFileInfo(m_path).path();
    SettingsStore seed(m_path);
    QVERIFY(seed.write(settingskeys::kCharaName, QStringLiteral("old")));
    QVERIFY(seed.write(settingskeys::kChapterNo, QStringLiteral("3")));
    const QByteArray before = readBytes(m_path);

    const QFileDevice::Permissions folderPermissions = QFile::permissions(folder);
    rlimit oldLimit {};
    rlimit oldFileLimit {};
    bool noFileHandlesLeft = false;
    switch (failure) {
    case Failure::ReadOnlyFolder: {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            // The superuser writes into a read-only folder; a process that
            // may open no more files is refused the new file the same way.
            probe.remove();
            QFile::setPermissions(folder, folderPermissions);
            noFileHandlesLeft = true;
        }
        break;
    }
    case Failure::ReadOnlyFile:
        QVERIFY(
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        break;
    case Failure::FullDisk: {
        // A file size limit makes the file system refuse the new file the
        // way a full disk does, and it binds root as well.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        rlimit small = oldLimit;
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        break;
    }
    case Failure::FolderIsAFile:
        writeBytes(m_dir->filePath(QStringLiteral("blocked")), "a file");
        path = m_dir->filePath(QStringLiteral("blocked/mirvane.ini"));
        break;
    }

    SettingsStore store(path);
    StderrCapture capture;
    if (noFileHandlesLeft) {
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &oldFileLimit), 0);
        rlimit none = oldFileLimit;
        none.rlim_cur = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
    }
    const bool written = store.write(settingskeys::kCharaName, awkwardLongName());
    if (noFileHandlesLeft)
        ::setrlimit(RLIMIT_NOFILE, &oldFileLimit);
    const QString report = capture.finish();

    if (failure == Failure::ReadOnlyFolder)
        QFile::setPermissions(folder, folderPermissions);
    if (failure == Failure::FullDisk)
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);

    QVERIFY(!written);
    QVERIFY2(report.startsWith(QStringLiteral("veldrana: could not save setting Chara_nm: ")), qPrintable(report));
    if (failure == Failure::ReadOnlyFile) {
        QVERIFY2(report.contains(QStringLiteral("read-only")), qPrintable(report));
        QVERIFY(!QFileInfo(m_path).permissions().testFlag(QFileDevice::WriteOwner));
    }
    QVERIFY2(report.size() > 45 && report.endsWith(u'\n') && report.count(u'\n') == 1, qPrintable(report));
    QCOMPARE(readBytes(m_path), before);
    QCOMPARE(SettingsStore(m_path).read(settingskeys::kCharaName, QString()), QStringLiteral("old"));
    // No half-written copy is left lying next to the store, only the lock
    // file, which stays for good.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("mirvane.ini"), QStringLiteral("mirvane.ini.lock") }));
}

void TestSettingsStore::failureIsToldOnceForEachKindAndTriedAgain_data()
{
    QTest::addColumn<Failure>("first");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder is a file, then a full disk")
        << Failure::FolderIsAFile << "is a file, where the folder should be";
    QTest::newRow("full disk, then folder is a file") << Failure::FullDisk << "File too large";
}

void TestSettingsStore::failureIsToldOnceForEachKindAndTriedAgain()
{
    QFETCH(Failure, first);
    QFETCH(QString, reason);
    const QString folder = QFileInfo(m_path).path();
    QStringList notices;
    SettingsStore store(m_path);
    store.setFailureNotice([&notices](const QString &text) { notices << text; });
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("2")));
    const QByteArray before = readBytes(m_path);
    QVERIFY(notices.isEmpty());

    // Either fault, on and off again. A file size limit makes the file
    // system refuse the new file the way a full disk does, root included.
    rlimit oldLimit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    const auto setFault = [&](Failure failure, bool on) {
        if (failure == Failure::FolderIsAFile) {
            QVERIFY(QFileInfo(folder).isDir() ? QDir(folder).removeRecursively() : QFile::remove(folder));
            if (on)
                writeBytes(folder, "a file where the folder should be");
            else
                writeBytes(m_path, before);
            return;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = oldLimit;
        if (on)
            limit.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    };
    const QString longName(2000, u'x');
    const Failure second = first == Failure::FullDisk ? Failure::FolderIsAFile : Failure::FullDisk;

    setFault(first, true);
    StderrCapture capture;
    const bool nameWritten = store.write(settingskeys::kCharaName, longName);
    const bool speedWritten = store.write(settingskeys::kMessageSpeed, longName);
    setFault(first, false);
    // Standard error hears of both writes, the reader once, with what and why.
    QCOMPARE(capture.finish().count(QStringLiteral("veldrana: could not save setting ")), 2);
    QVERIFY(!nameWritten && !speedWritten);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(QStringLiteral("The hero's name could not be saved in ")), qPrintable(notices[0]));
    QVERIFY2(notices[0].contains(reason), qPrintable(notices[0]));
    QCOMPARE(readBytes(m_path), before);

    // The next write tries again, and gets through once it can.
    QVERIFY(store.write(settingskeys::kCharaName, longName));
    QCOMPARE(SettingsStore(m_path).read(settingskeys::kCharaName, QString()), longName);

    // The same kind is not told again; another kind is.
    setFault(first, true);
    const bool sameAgain = store.write(settingskeys::kChapterNo, QStringLiteral("3"));
    setFault(first, false);
    QVERIFY(!sameAgain);
    QCOMPARE(notices.size(), 1);
    setFault(second, true);
    const bool otherKind = store.write(settingskeys::kChapterNo, QString(2000, u'3'));
    setFault(second, false);
    QVERIFY(!otherKind);
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices[1].startsWith(QStringLiteral("Your progress could not be saved in ")), qPrintable(notices[1]));
}

void TestSettingsStore::twoStoresOnOneFileKeepEachOthersKeys()
{
    SettingsStore first(m_path);
    SettingsStore second(m_path);
    QVERIFY(first.write(settingskeys::kChapterNo, QStringLiteral("2")));
    QVERIFY(second.write(settingskeys::kCharaName, QStringLiteral("second")));
    QVERIFY(first.write(settingskeys::kSoundUse, QStringLiteral("0")));
    QVERIFY(second.write(settingskeys::kChapterNo, QStringLiteral("3")));

    const SettingsStore reader(m_path);
    QCOMPARE(reader.read(settingskeys::kChapterNo, QString()), QStringLiteral("3"));
    QCOMPARE(reader.read(settingskeys::kCharaName, QString()), QStringLiteral("second"));
    QCOMPARE(reader.read(settingskeys::kSoundUse, QString()), QStringLiteral("0"));
}

QString TestSettingsStore::startWriter(QProcess &process, int rounds, const QStringList &keyValues)
{
    process.setProgram(QStringLiteral(VELDRANA_SETTINGS_WRITER));
    process.setArguments(QStringList { m_path, QString::number(rounds) } + keyValues);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(5000))
        return process.errorString();
    return {};
}

void TestSettingsStore::twoProcessesWritingAtOnceKeepEachOthersKeys()
{
    using namespace settingskeys;
    const QStringList firstKeys { kChapterNo, QStringLiteral("1"), QStringLiteral("5"), kMessageSpeed,
        QStringLiteral("0"), QStringLiteral("3") };
    // The second copy writes a long name without pause, so that the first
    // one's writes all fall while it is between reading and replacing the
    // file: without the lock it would put back what it read.
    const QStringList secondKeys { kCharaName, QStringLiteral("ルシファー"), awkwardLongName(), kSoundUse,
        QStringLiteral("1"), QStringLiteral("0") };
    QProcess second;
    QCOMPARE(startWriter(second, 0, secondKeys), QString());
    QVERIFY(second.waitForReadyRead(10000));
    QProcess first;
    QCOMPARE(startWriter(first, 60, firstKeys), QString());
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    // The second copy writes until told to stop; its status says whether
    // every one of its writes, those beside the first copy's included, went
    // through.
    second.closeWriteChannel();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // Round 59 was the first copy's last, so its keys hold their second
    // values; the second copy's keys hold one of theirs.
    const SettingsStore reader(m_path);
    for (qsizetype i = 0; i < firstKeys.size(); i += 3)
        QCOMPARE(reader.read(firstKeys[i], QStringLiteral("missing")), firstKeys[i + 2]);
    for (qsizetype i = 0; i < secondKeys.size(); i += 3) {
        const QString value = reader.read(secondKeys[i], QStringLiteral("missing"));
        QVERIFY(value == secondKeys[i + 1] || value == secondKeys[i + 2]);
    }
}

void TestSettingsStore::killedWriterLeavesEveryKeyOldOrNew()
{
    using namespace settingskeys;
    // A long name makes each write take long enough to be cut in the middle.
    const QStringList keyValues { kChapterNo, QStringLiteral("1"), QStringLiteral("5"), kCharaName,
        QStringLiteral("ルシファー"), awkwardLongName(), kMessageSpeed, QStringLiteral("0"), QStringLiteral("3") };
    const QStringList writerKeys { kChapterNo, kCharaName, kMessageSpeed };

    writeBytes(m_path, "; kept by hand\n[setting]\nMessage_timer=10\n\n[other]\nChara_nm=not ours\n");
    SettingsStore store(m_path);
    for (qsizetype i = 0; i < keyValues.size(); i += 3)
        QVERIFY(store.write(keyValues[i], keyValues[i + 2]));

    // Everything in the file but the writer's own lines must survive as is.
    const auto linesOfOthers = [&](const QByteArray &bytes) {
        QStringList others;
        QMap<QString, int> counts;
        for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
            const QString key = line.section(u'=', 0, 0);
            if (line.contains(u'=') && writerKeys.contains(key))
                ++counts[key];
            else
                others << line;
        }
        for (const QString &key : writerKeys)
            others << QStringLiteral("%1 x%2").arg(key).arg(counts.value(key));
        return others;
    };
    const QStringList expectedOthers = linesOfOthers(readBytes(m_path));

    QRandomGenerator random(20240611);
    QSet<QString> namesSeen;
    constexpr int kRuns = 80;
    for (int run = 0; run < kRuns; ++run) {
        QProcess writer;
        QCOMPARE(startWriter(writer, 0, keyValues), QString());
        // Wait until it has written once, then let it go on for a random
        // while, long enough to land anywhere inside a write.
        QVERIFY2(writer.waitForReadyRead(10000), "the writer did not start writing");
        QThread::usleep(random.bounded(12000));
        writer.kill();
        QVERIFY(writer.waitForFinished(5000));

        const QByteArray bytes = readBytes(m_path);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        QVERIFY2(!decoder.hasError() && text.endsWith(u'\n'), qPrintable(QStringLiteral("run %1").arg(run)));
        QCOMPARE(linesOfOthers(bytes), expectedOthers);

        const SettingsStore reader(m_path);
        for (qsizetype i = 0; i < keyValues.size(); i += 3) {
            const QString value = reader.read(keyValues[i], QStringLiteral("missing"));
            QVERIFY2(value == keyValues[i + 1] || value == keyValues[i + 2],
                qPrintable(QStringLiteral("run %1: %2 = %3").arg(run).arg(keyValues[i], value.left(40))));
        }
        QCOMPARE(reader.read(kMessageTimer, QString()), QStringLiteral("10"));
        namesSeen << reader.read(kCharaName, QString());
    }
    // Both values showing up proves that the kills fell at different points.
    QCOMPARE(namesSeen.size(), 2);

    // A lock left behind by a killed writer does not block the next one,
    // and what the killed writers had begun is gone after it.
    QVERIFY(store.write(kSoundUse, QStringLiteral("0")));
    QCOMPARE(store.read(kSoundUse, QString()), QStringLiteral("0"));
    QCOMPARE(QDir(QFileInfo(m_path).path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("mirvane.ini"), QStringLiteral("mirvane.ini.lock") }));
}

void TestSettingsStore::lockOfAKilledCopyIsFreeAtOnce()
{
    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("1")));
    const QString lockPath = m_path + QStringLiteral(".lock");

    QProcess holder;
    holder.setProgram(QStringLiteral(VELDRANA_SETTINGS_WRITER));
    holder.setArguments({ QStringLiteral("--hold"), lockPath });
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start();
    QVERIFY(holder.waitForReadyRead(10000));
    // While the other copy lives, the lock is its own.
    FileLock probe(lockPath);
    QCOMPARE(probe.lock(0), FileLock::Result::Busy);

    holder.kill();
    QVERIFY(holder.waitForFinished(5000));
    QVERIFY(QFileInfo::exists(lockPath));
    // A write waits only for the lock, and the lock is free at the first
    // try, with no wait at all.
    QCOMPARE(probe.lock(0), FileLock::Result::Locked);
    probe.unlock();
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("2")));
    QCOMPARE(store.read(settingskeys::kChapterNo, QString()), QStringLiteral("2"));
}

void TestSettingsStore::leftoversOfEarlierVersionsNeitherDelayNorFail_data()
{
    QTest::addColumn<QByteArray>("lockText");
    QTest::addColumn<bool>("removalLock");

    // Earlier versions wrote their process id, name and host into the lock;
    // one killed right after creating it left it empty, and one killed while
    // clearing such a lock left an empty removal lock beside it.
    QTest::newRow("empty lock and removal lock") << QByteArray() << true;
    QTest::newRow("empty lock") << QByteArray() << false;
    QTest::newRow("lock of a dead process") << QByteArray("999999\nmirvane\nsomehost\n") << false;
    QTest::newRow("removal lock alone") << QByteArray("-") << true;
}

void TestSettingsStore::leftoversOfEarlierVersionsNeitherDelayNorFail()
{
    QFETCH(QByteArray, lockText);
    QFETCH(bool, removalLock);
    const QString lockPath = m_path + QStringLiteral(".lock");
    if (lockText != "-")
        writeBytes(lockPath, lockText);
    if (removalLock)
        writeBytes(lockPath + QStringLiteral(".rmlock"), {});

    // A write waits only for the lock; what the earlier versions left does
    // not hold it, so it is taken at the first try, with no wait at all.
    if (QFileInfo::exists(lockPath)) {
        FileLock probe(lockPath);
        QCOMPARE(probe.lock(0), FileLock::Result::Locked);
    }
    SettingsStore store(m_path);
    StderrCapture capture;
    const bool written = store.write(settingskeys::kCharaName, QStringLiteral("after"));
    const QString report = capture.finish();
    QVERIFY2(written, qPrintable(report));
    QCOMPARE(report, QString());
    QCOMPARE(store.read(settingskeys::kCharaName, QString()), QStringLiteral("after"));
    QVERIFY(!QFileInfo::exists(lockPath + QStringLiteral(".rmlock")));
}

void TestSettingsStore::leftoverUnfinishedFilesAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");

    QTest::newRow("earlier version's unfinished file") << "mirvane.ini.qKzTbW" << true;
    QTest::newRow("unfinished file of a killed write") << "mirvane.ini.unfinished" << true;
    QTest::newRow("a reader's backup") << "mirvane.ini.backup" << false;
    QTest::newRow("a reader's old copy") << "mirvane.ini.OLD" << false;
    QTest::newRow("another store's file") << "other.ini.qKzTbW" << false;
}

void TestSettingsStore::leftoverUnfinishedFilesAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("1")));
    const QString leftover = QFileInfo(m_path).dir().filePath(name);
    writeBytes(leftover, "[setting]\nChapter_no=");

    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("2")));
    QCOMPARE(QFileInfo::exists(leftover), !removed);
    QCOMPARE(store.read(settingskeys::kChapterNo, QString()), QStringLiteral("2"));
}

// What a writer killed between finishing its file and the rename leaves is
// gone at the next start, not only at the next save, unless another copy is
// writing at that moment: its file is no leftover.
void TestSettingsStore::leftoverOfAKilledWriteIsClearedAtStart()
{
    SettingsStore nothingYet(m_path);
    nothingYet.clearLeftovers();
    QVERIFY2(!QFileInfo::exists(QFileInfo(m_path).path()), "clearing leftovers created the folder");

    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("1")));
    const QString leftover = m_path + QStringLiteral(".unfinished");
    writeBytes(leftover, "[setting]\nChapter_no=2\n");

    QProcess holder;
    holder.setProgram(QStringLiteral(VELDRANA_SETTINGS_WRITER));
    holder.setArguments({ QStringLiteral("--hold"), m_path + QStringLiteral(".lock") });
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start();
    QVERIFY(holder.waitForReadyRead(10000));
    SettingsStore(m_path).clearLeftovers();
    QVERIFY2(QFileInfo::exists(leftover), "the file of a write in progress was removed");
    holder.kill();
    QVERIFY(holder.waitForFinished(5000));

    SettingsStore(m_path).clearLeftovers();
    QVERIFY(!QFileInfo::exists(leftover));
    QCOMPARE(store.read(settingskeys::kChapterNo, QString()), QStringLiteral("1"));
}

void TestSettingsStore::storeThatIsNoFileGivesTheDefaultsWithANotice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("/dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
}

// A named pipe in the store's place would block the program before its
// first window, and /dev/zero would fill the memory. Either is neither read
// nor replaced: the reader is told once and reads on with the defaults.
void TestSettingsStore::storeThatIsNoFileGivesTheDefaultsWithANotice()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    if (kind == QStringLiteral("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_path));
    else
        QVERIFY(QDir().mkpath(m_path));
    QStringList notices;
    SettingsStore store(m_path);
    store.setFailureNotice([&notices](const QString &text) { notices << text; });

    StderrCapture capture;
    QString first;
    QString second;
    bool written = true;
    {
        const Watchdog watchdog(std::chrono::seconds(10), "using a store that is no file");
        first = store.read(settingskeys::kChapterNo, QStringLiteral("default"));
        second = store.read(settingskeys::kCharaName, QStringLiteral("name"));
        written = store.write(settingskeys::kChapterNo, QStringLiteral("2"));
    }
    const QString report = capture.finish();
    QCOMPARE(first, QStringLiteral("default"));
    QCOMPARE(second, QStringLiteral("name"));
    QVERIFY(!written);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(
        notices[0].startsWith(QStringLiteral("The settings could not be read from ") + m_path), qPrintable(notices[0]));
    QVERIFY2(report.contains(QStringLiteral("could not save setting Chapter_no")), qPrintable(report));
    // Said once on standard error too, however often the store is read.
    QCOMPARE(report.count(QStringLiteral("is no settings file: a folder")), 1);
    const QFileInfo after(m_path);
    QVERIFY(!after.isFile() || after.isSymLink());
}

// A store linked from elsewhere is written where it lies: the link stays,
// and the file it names holds the new value beside the old ones.
void TestSettingsStore::linkedStoreIsWrittenThroughItsLink()
{
    const QString elsewhere = QFileInfo(m_path).path() + QStringLiteral("/kept/mirvane.ini");
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).path()));
    QFile kept(elsewhere);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("[SETTING]\r\nChara_nm=\"ミナ\"\r\n");
    kept.close();
    QVERIFY(QFile::link(elsewhere, m_path));

    SettingsStore store(m_path);
    QVERIFY(store.write(settingskeys::kChapterNo, QStringLiteral("3")));
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(QFileInfo(m_path).symLinkTarget(), elsewhere);
    QCOMPARE(store.read(settingskeys::kChapterNo, QString()), QStringLiteral("3"));
    QCOMPARE(SettingsStore(elsewhere).read(settingskeys::kCharaName, QString()), QStringLiteral("ミナ"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
