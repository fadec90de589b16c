#include "forms/errorbox.h"
#include "story/runtimeerror.h"
#include "support/readerfixture.h"

#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QTextLayout>
#include <QtTest>

// How a run-time error is reported: on standard error first in the one line
// that compilers and the checker give, for an editor's error list, then in
// full; in the error box with long paths wrapped only between their names.
class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    void compilerLine_data();
    void compilerLine();
    void readerNamesTheLineFirst();
    void readerShowsControlCharactersEscaped();
    void boxWrapsPathsOnlyAfterSlashes();
    void boxCopiesTheReportAsItIs();

private:
    QByteArray readerErrors(const QStringList &prologue, const QByteArray &until);

    std::unique_ptr<TestProgram> m_story;
};

namespace {

const QString kStory = QStringLiteral("/home/someone/Documents/stories/my-first-story.draft");

RuntimeError located(ErrorKind kind, const QString &detail, const QString &file, int line, const QString &text)
{
    RuntimeError error(kind, detail);
    error.setLocation({ file, line, text });
    return error;
}

QString longReport()
{
    return located(ErrorKind::FileNotFound, kStory + QStringLiteral("/img/back07"), kStory + QStringLiteral("/dat/r01"),
        13, QStringLiteral("3,7"))
        .report();
}

} // namespace

// The reader's standard error as it reads the prologue from its second line,
// up to the text given. The error box that follows is never answered: the
// process is ended once standard error holds the report.
QByteArray TestErrorReport::readerErrors(const QStringList &prologue, const QByteArray &until)
{
    m_story = std::make_unique<TestProgram>();
    writeChapter(*m_story, 0, prologue);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(VELDRANA_READER), { m_story->storyPath(), QStringLiteral("--warp"), "dat/r00:2" });
    QByteArray errors;
    QDeadlineTimer watchdog(60000);
    while (!errors.contains(until) && !watchdog.hasExpired() && reader.state() != QProcess::NotRunning) {
        reader.waitForReadyRead(1000);
        errors += reader.readAllStandardError();
    }
    reader.kill();
    reader.waitForFinished();
    return errors;
}

void TestErrorReport::compilerLine_data()
{
    QTest::addColumn<QString>("storyFolder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line"); // 0: a chapter that did not open
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a missing picture") << kStory << kStory + "/dat/r01" << 13 << kStory + "/img/back07"
                                       << "dat/r01:13: error: File not found (img/back07)";
    QTest::newRow("the folder given with its slash")
        << kStory + "/" << kStory + "/dat/r01" << 13 << kStory + "/img/back07"
        << "dat/r01:13: error: File not found (img/back07)";
    // A warped reading names its chapter relative already.
    QTest::newRow("a relative chapter") << kStory << "dat/r01" << 13 << "\"x\" is not a number"
                                        << "dat/r01:13: error: File not found (\"x\" is not a number)";
    QTest::newRow("no detail") << kStory << kStory + "/dat/r01" << 13 << QString()
                               << "dat/r01:13: error: File not found";
    QTest::newRow("a chapter that did not open")
        << kStory << kStory + "/dat/r01" << 0 << kStory + "/dat/r01 is not a regular file"
        << "dat/r01: error: File not found (dat/r01 is not a regular file)";
    QTest::newRow("no location") << kStory << QString() << 0 << "40000 does not fit in 16 bits"
                                 << "error: File not found (40000 does not fit in 16 bits)";
}

void TestErrorReport::compilerLine()
{
    QFETCH(QString, storyFolder);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, detail);
    QFETCH(QString, expected);
    RuntimeError error(ErrorKind::FileNotFound, detail);
    if (!file.isEmpty())
        error.setLocation({ file, line, line > 0 ? QStringLiteral("3,7") : QString() });
    QCOMPARE(error.compilerLine(storyFolder), expected);
}

// The reader as a user runs it on a story whose second line names a missing
// picture: the one-line form comes first, then the report with the whole
// path.
void TestErrorReport::readerNamesTheLineFirst()
{
    const QByteArray errors = readerErrors({ "' the first line", "3,7" }, "    3,7\n");
    const QStringList lines = QString::fromUtf8(errors).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 4, errors.constData());
    QCOMPARE(lines[0], QStringLiteral("dat/r00:2: error: File not found (img/back07)"));
    QCOMPARE(lines[1],
        QStringLiteral("veldrana: Run-time error: File not found (%1)")
            .arg(QDir(m_story->storyPath()).filePath(QStringLiteral("img/back07"))));
}

// A line with a NUL and a terminal's escape sequence in it: the report is
// whole, and nothing of the story's reaches the terminal as a control.
void TestErrorReport::readerShowsControlCharactersEscaped()
{
    const QByteArray errors
        = readerErrors({ "' the first line", QString::fromUtf16(u"3,\u001b]0;title\u0007\u00001", 14) }, "\\x001\n");
    for (const char byte : errors)
        QVERIFY2(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n', errors.constData());
    QVERIFY2(errors.startsWith(R"(dat/r00:2: error: Type mismatch ("\x1b]0;title\x07\x001" is not a number))"),
        errors.constData());
}

// The box lays its text out as a label does; every line it wraps ends after
// a "/" or at a blank, never inside a name such as "my-first-story.draft",
// at the box's own width and at any other a screen may give it.
void TestErrorReport::boxWrapsPathsOnlyAfterSlashes()
{
    ErrorBox box(longReport());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    const QString shown = label->text();
    QString plain = shown;
    QCOMPARE(plain.remove(QChar(0x2060)), longReport());

    QList<int> widths { label->contentsRect().width() };
    for (int width = 160; width <= 480; width += 8)
        widths << width;
    int wrapped = 0;
    for (const int width : widths) {
        for (const QString &paragraph : shown.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            for (int i = 0; i + 1 < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                const QString text = paragraph.mid(line.textStart(), line.textLength());
                QVERIFY2(text.endsWith(u'/') || text.endsWith(u' '), qPrintable(QString::number(width) + ": " + text));
                ++wrapped;
            }
        }
    }
    QVERIFY(wrapped > 0);
}

void TestErrorReport::boxCopiesTheReportAsItIs()
{
    ErrorBox box(longReport());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keySequence(&box, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), longReport());
}

QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
