#include "os/programfolder.h"

#include <QCoreApplication>
#include <QtTest>

// The program's folder as derived from the path of its executable.
class TestProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void derivesTheFolder_data();
    void derivesTheFolder();
    void runningProgramIsInItsFolder();
};

void TestProgramFolder::derivesTheFolder_data()
{
    QTest::addColumn<QByteArray>("executable");
    QTest::addColumn<QString>("folder"); // empty: refused with a problem

    QTest::newRow("plain") << QByteArray("/opt/veldrana/veldrana") << QStringLiteral("/opt/veldrana");
    QTest::newRow("Japanese name") << QByteArray("/home/a/\xe3\x83\xac\xe3\x83\x9f/veldrana")
                                   << QStringLiteral("/home/a/レミ");
    QTest::newRow("in the root folder") << QByteArray("/veldrana") << QStringLiteral("/");
    // A name written in CP932 on a system whose names are UTF-8.
    QTest::newRow("folder name not UTF-8") << QByteArray("/home/a/\x83\x8c\x83\x7e/veldrana") << QString();
    QTest::newRow("parent folder not UTF-8") << QByteArray("/home/\xff/game/veldrana") << QString();
    QTest::newRow("relative") << QByteArray("veldrana") << QString();
    QTest::newRow("unknown") << QByteArray() << QString();
}

void TestProgramFolder::derivesTheFolder()
{
    QFETCH(QByteArray, executable);
    QFETCH(QString, folder);
    const ProgramFolder derived = programFolderOf(executable);
    QCOMPARE(derived.path, folder);
    QCOMPARE(derived.isUsable(), !folder.isEmpty());
    // Never the root, or any folder, in place of one that cannot be named.
    if (folder.isEmpty())
        QVERIFY(!derived.problem.isEmpty());
}

void TestProgramFolder::runningProgramIsInItsFolder()
{
    const ProgramFolder running = runningProgramFolder();
    QVERIFY2(running.isUsable(), qPrintable(running.problem));
    QCOMPARE(running.path, QCoreApplication::applicationDirPath());
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
