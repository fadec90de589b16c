#include "support/readerfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A real editor as the language server's client: Debian's Neovim, headless,
// with the set-up of the author's guide (tests/neovim/init.lua), opens a
// CP932 chapter, and the diagnostics it receives must be what
// veldrana-check --format json finds in the saved file, at the same places.
class TestNeovim : public QObject {
    Q_OBJECT

private slots:
    void diagnosticsMatchTheCommandLine();
};

namespace {

QJsonArray jsonLinesOf(const QByteArray &output)
{
    QJsonArray objects;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

} // namespace

void TestNeovim::diagnosticsMatchTheCommandLine()
{
    const QString neovim = QStandardPaths::findExecutable(QStringLiteral("nvim"));
    if (neovim.isEmpty())
        QSKIP("Neovim is not installed (bash tools/install-deps.sh --test installs it)");

    TestProgram test;
    writePicture(test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkBlue);
    for (int chapter = 0; chapter <= 5; ++chapter)
        writeChapter(test, chapter, {});
    writeChapter(test, 1,
        { "3,1", "3,abc", "8,1,ミレイユ,さん、" + QString(40, u'あ'), "0,0", "\t5,1", "8,5,ソラ,はい, いいえ" });

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Neovim's own files (its log, its state) go to a folder of the test's.
    for (const char *variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        environment.insert(QString::fromLatin1(variable), home.path());
    environment.insert(QStringLiteral("VELDRANA_CHECK"), QStringLiteral(VELDRANA_CHECK_TOOL));
    const QString received = home.filePath(QStringLiteral("diagnostics.json"));
    environment.insert(QStringLiteral("VELDRANA_DIAGNOSTICS"), received);

    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(test.storyPath());
    editor.start(neovim,
        { "--headless", "-n", "-i", "NONE", "-u", QStringLiteral(VELDRANA_SOURCE_DIR "/tests/neovim/init.lua"),
            "dat/r01" });
    QVERIFY(editor.waitForFinished(90000));
    QVERIFY2(editor.exitCode() == 0, editor.readAllStandardError().constData());
    QFile file(received);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray diagnostics = QJsonDocument::fromJson(file.readAll()).array();

    QProcess check;
    check.start(QStringLiteral(VELDRANA_CHECK_TOOL), { "--format", "json", test.storyPath() });
    QVERIFY(check.waitForFinished(60000));
    QJsonArray findings;
    for (const QJsonValue finding : jsonLinesOf(check.readAllStandardOutput())) {
        if (finding.toObject().value("file") == QLatin1String("dat/r01"))
            findings.append(finding);
    }

    QVERIFY(findings.size() >= 5);
    QCOMPARE(diagnostics.size(), findings.size());
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const QJsonObject finding = findings[i].toObject();
        const QJsonObject diagnostic = diagnostics[i].toObject();
        const QJsonObject range = diagnostic.value("range").toObject();
        const QJsonObject start = range.value("start").toObject();
        QCOMPARE(diagnostic.value("message"), finding.value("message"));
        QCOMPARE(diagnostic.value("code"), finding.value("code"));
        QCOMPARE(diagnostic.value("severity").toInt(), finding.value("severity") == QLatin1String("error") ? 1 : 2);
        QCOMPARE(start.value("line").toInt() + 1, finding.value("line").toInt());
        QCOMPARE(start.value("character").toInt() + 1, finding.value("column").toInt());
        QCOMPARE(range.value("end").toObject().value("character").toInt() + 1, finding.value("endColumn").toInt());
    }
}

QTEST_MAIN(TestNeovim)
#include "tst_neovim.moc"
