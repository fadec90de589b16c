#include "story/storypath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Finding a story's files whatever the case of their names, and refusing
// names that lead out of the program's folder.
class TestStoryPath : public QObject {
    Q_OBJECT

private slots:
    void init();

    void resolves_data();
    void resolves();
    void folderWithTrailingSlash();
    void staysInsideTheProgramFolder_data();
    void staysInsideTheProgramFolder();
    void binaryNameIsMissingWithoutLibraryNoise();

private:
    void touch(const QString &relativePath);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program;
};

void TestStoryPath::init()
{
    // The program folder lies one level down, with a file beside it that a
    // path climbing out would reach.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_program = m_root->filePath(QStringLiteral("program"));
    touch(QStringLiteral("secret"));
    touch(QStringLiteral("program/dat/r00"));
    touch(QStringLiteral("program/IMG/Back01"));
    touch(QStringLiteral("program/snd/SE01.wav"));
    // Names that differ only in case, as a story copied from a file system
    // that ignores case can leave behind.
    touch(QStringLiteral("program/twins/Pic"));
    touch(QStringLiteral("program/twins/PIC"));
    touch(QStringLiteral("program/twins/pic2"));
}

void TestStoryPath::touch(const QString &relativePath)
{
    const QString path = m_root->filePath(relativePath);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestStoryPath::resolves_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // under the program folder
    QTest::addColumn<bool>("folded");

    QTest::newRow("exact") << "dat/r00"
                           << "dat/r00" << false;
    QTest::newRow("backslashes") << "dat\\r00"
                                 << "dat/r00" << false;
    QTest::newRow("doubled separators") << "dat\\\\r00"
                                        << "dat/r00" << false;
    QTest::newRow("folder and file folded") << "DAT/R00"
                                            << "dat/r00" << true;
    QTest::newRow("folder folded") << "img\\Back01"
                                   << "IMG/Back01" << true;
    QTest::newRow("file folded") << "snd/se01.WAV"
                                 << "snd/SE01.wav" << true;
    // Nothing found returns the name as the story wrote it, also when an
    // earlier folder had to be folded, so that the report names the file
    // the story asked for.
    QTest::newRow("missing file") << "snd/se02.wav"
                                  << "snd/se02.wav" << false;
    QTest::newRow("missing after a folded folder") << "img\\back02"
                                                   << "img/back02" << false;
    QTest::newRow("missing folder") << "voice/v01"
                                    << "voice/v01" << false;
    QTest::newRow("exact beats folded") << "twins/Pic"
                                        << "twins/Pic" << false;
    QTest::newRow("several matches take the first in order") << "twins/pic"
                                                             << "twins/PIC" << true;
    QTest::newRow("prefix is no match") << "twins/pic2"
                                        << "twins/pic2" << false;
    QTest::newRow("current folder skipped") << "./dat/./r00"
                                            << "dat/r00" << false;
}

void TestStoryPath::resolves()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QFETCH(bool, folded);

    QCOMPARE(resolveStoryPath(m_program, relative), m_program + u'/' + expected);
    QCOMPARE(storyPathNeedsCaseFolding(m_program, relative), folded);
}

void TestStoryPath::folderWithTrailingSlash()
{
    QCOMPARE(resolveStoryPath(m_program + u'/', QStringLiteral("Dat/R00")), m_program + QStringLiteral("/dat/r00"));
}

void TestStoryPath::staysInsideTheProgramFolder_data()
{
    QTest::addColumn<QString>("relative");

    QTest::newRow("parent") << "../secret";
    QTest::newRow("parent with backslashes") << "..\\secret";
    QTest::newRow("parent after a folder") << "snd/../../secret";
    QTest::newRow("parent folded") << "SND\\..\\..\\SECRET";
    // Even a climb that comes back inside is refused: no story needs one,
    // and one rule is easier to trust than a count of levels.
    QTest::newRow("parent and back") << "dat/../dat/r00";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("absolute with backslashes") << "\\etc\\passwd";
}

void TestStoryPath::staysInsideTheProgramFolder()
{
    QFETCH(QString, relative);

    // An empty path: every opener takes it for a file that does not exist.
    QCOMPARE(resolveStoryPath(m_program, relative), QString());
    QVERIFY(!storyPathNeedsCaseFolding(m_program, relative));
}

// A binary file read as a chapter hands its bytes on as file names.
void TestStoryPath::binaryNameIsMissingWithoutLibraryNoise()
{
    const QString relative = QStringLiteral("snd/") + QString::fromLatin1("PK\x03\x04\0\x14\x01\0", 8);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QString path = resolveStoryPath(m_program, relative);
    QCOMPARE(path, QString());
    QVERIFY(!storyPathNeedsCaseFolding(m_program, relative));
    // What the openers and the author tools then ask of the empty path.
    QVERIFY(!QFileInfo(path).isFile());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestStoryPath)
#include "tst_storypath.moc"
