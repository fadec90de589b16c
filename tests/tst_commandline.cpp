#include "program/commandline.h"
#include "settings/storystore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// The reader's and the tools' --help and --version in the GNU form, and the
// reader's refusal of options and arguments it does not read, run as a user
// runs them: the reader must answer --help and --version on a terminal
// without a display, and must still accept Qt's own options.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void storyFolderWhoseNameIsNoText_data();
    void storyFolderWhoseNameIsNoText();
    void storeThatIsNoFileLetsTheReaderStart_data();
    void storeThatIsNoFileLetsTheReaderStart();
    void helpFitsATerminal_data();
    void helpFitsATerminal();
    void optionValuesJoined_data();
    void optionValuesJoined();
};

namespace {

enum class Platform { NoDisplay, Offscreen };

const QString kVersion
    = QStringLiteral("%1.%2.%3").arg(VELDRANA_VERSION_MAJOR).arg(VELDRANA_VERSION_MINOR).arg(VELDRANA_VERSION_PATCH);

// The columns a terminal gives the text: two for each wide or full-width
// character (kana, kanji, full-width forms), one for any other.
int terminalColumns(const QString &line)
{
    int columns = 0;
    for (const char32_t c : line.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
            || (c >= 0xFFE0 && c <= 0xFFE6);
        columns += wide ? 2 : 1;
    }
    return columns;
}

QProcessEnvironment withoutDisplay(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    return environment;
}

} // namespace

Q_DECLARE_METATYPE(Platform)

void TestCommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<int>("exitCode");
    // The first line on standard output; empty when nothing may be printed there.
    QTest::addColumn<QString>("firstLine");
    // A part of standard error; empty when any is fine.
    QTest::addColumn<QString>("errorPart");

    const QString reader = QStringLiteral(VELDRANA_READER);
    const QString check = QStringLiteral(VELDRANA_CHECK_TOOL);
    const QString storyboard = QStringLiteral(VELDRANA_STORYBOARD_TOOL);
    const QString readerUsage = QStringLiteral("Usage: veldrana [options] [STORY_DIR]");
    const QString readerVersion = QStringLiteral("veldrana (Veldrana) ") + kVersion;

    QTest::newRow("reader --help without a display")
        << reader << QStringList { "--help" } << Platform::NoDisplay << 0 << readerUsage << QString();
    QTest::newRow("reader -h without a display")
        << reader << QStringList { "-h" } << Platform::NoDisplay << 0 << readerUsage << QString();
    QTest::newRow("reader --version without a display")
        << reader << QStringList { "--version" } << Platform::NoDisplay << 0 << readerVersion << QString();
    QTest::newRow("reader --version after a Qt option")
        << reader << QStringList { "-platform", "offscreen", "--version" } << Platform::NoDisplay << 0 << readerVersion
        << QString();
    // Known, the clipboard option leaves the version to be answered.
    QTest::newRow("reader --clipboard --version") << reader << QStringList { "--clipboard", "--version" }
                                                  << Platform::NoDisplay << 0 << readerVersion << QString();
    QTest::newRow("reader with an unknown option")
        << reader << QStringList { "--fullscreen" } << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: Unknown option 'fullscreen'.\nTry 'veldrana --help' for more information.");
    QTest::newRow("reader with an unknown option after a Qt option")
        << reader << QStringList { "-platform", "offscreen", "--fullscreen" } << Platform::NoDisplay << 2 << QString()
        << QStringLiteral("Unknown option 'fullscreen'");
    QTest::newRow("reader with two story folders")
        << reader << QStringList { "story", "other" } << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: unexpected argument 'other'");
    QTest::newRow("reader with a story folder that is none")
        << reader << QStringList { "no-such-story" } << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: no-such-story is not a folder");
    QTest::newRow("reader warped past the chapter's end")
        << reader << QStringList { QStringLiteral(VELDRANA_SOURCE_DIR "/demo"), "--warp", "dat/r02:9999" }
        << Platform::Offscreen << 2 << QString() << QStringLiteral("veldrana: --warp dat/r02:9999: dat/r02 has only ");
    QTest::newRow("reader warped into a file that is no chapter")
        << reader << QStringList { QStringLiteral(VELDRANA_SOURCE_DIR "/demo"), "--warp", "img/back01:1" }
        << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: --warp img/back01:1: img/back01 is not a chapter (dat/r00 to dat/r05)");
    QTest::newRow("reader warped without a line")
        << reader << QStringList { QStringLiteral(VELDRANA_SOURCE_DIR "/demo"), "--warp", "dat/r02" }
        << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: --warp dat/r02: give FILE:LINE, as dat/r02:120");
    QTest::newRow("reader with a story folder of an empty name")
        << reader << QStringList { "" } << Platform::Offscreen << 2 << QString()
        << QStringLiteral("veldrana: the story folder's name is empty");
    QTest::newRow("reader warped to nowhere")
        << reader << QStringList { QStringLiteral(VELDRANA_SOURCE_DIR "/demo"), "--warp=" } << Platform::Offscreen << 2
        << QString() << QStringLiteral("veldrana: --warp needs FILE:LINE, as dat/r02:120");
    QTest::newRow("reader warped twice") << reader
                                         << QStringList { QStringLiteral(VELDRANA_SOURCE_DIR "/demo"), "--warp",
                                                "dat/r01:2", "--warp=dat/r02:3" }
                                         << Platform::Offscreen << 2 << QString()
                                         << QStringLiteral("veldrana: --warp given more than once");
    QTest::newRow("checker --help") << check << QStringList { "--help" } << Platform::NoDisplay << 0
                                    << QStringLiteral("Usage: veldrana-check [options] [STORY_DIR]") << QString();
    QTest::newRow("checker --version") << check << QStringList { "--version" } << Platform::NoDisplay << 0
                                       << QStringLiteral("veldrana-check (Veldrana) ") + kVersion << QString();
    QTest::newRow("storyboard --help") << storyboard << QStringList { "--help" } << Platform::NoDisplay << 0
                                       << QStringLiteral("Usage: veldrana-storyboard [options] [STORY_DIR]")
                                       << QString();
    QTest::newRow("storyboard --version") << storyboard << QStringList { "--version" } << Platform::NoDisplay << 0
                                          << QStringLiteral("veldrana-storyboard (Veldrana) ") + kVersion << QString();
}

void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(Platform, platform);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    QFETCH(QString, errorPart);

    // No display of any kind, and a settings folder of the test's own, so
    // that nothing the program might touch is the user's.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = withoutDisplay(home.path());
    if (platform == Platform::Offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
    if (firstLine.isEmpty())
        QCOMPARE(out, QString());
    else
        QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    if (!errorPart.isEmpty())
        QVERIFY2(err.contains(errorPart), qPrintable(err));
}

void TestCommandLine::storyFolderWhoseNameIsNoText_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("twin");

    // Beside the folder, another whose name is the same with U+FFFD, the
    // spelling Qt makes of the byte; it must not be read instead.
    const QString reader = QStringLiteral(VELDRANA_READER);
    const QString check = QStringLiteral(VELDRANA_CHECK_TOOL);
    const QString storyboard = QStringLiteral(VELDRANA_STORYBOARD_TOOL);
    const QStringList boardOptions { "--out", "board" };
    QTest::newRow("reader, a lone folder") << reader << QStringList {} << false;
    QTest::newRow("reader, with a twin") << reader << QStringList {} << true;
    QTest::newRow("checker, a lone folder") << check << QStringList {} << false;
    QTest::newRow("checker, with a twin") << check << QStringList {} << true;
    QTest::newRow("storyboard, a lone folder") << storyboard << boardOptions << false;
    QTest::newRow("storyboard, with a twin") << storyboard << boardOptions << true;
}

// A story folder whose name is not valid UTF-8 is refused with what is
// wrong with it, as the program's own folder is: neither "not a folder" nor
// a reading of another folder.
void TestCommandLine::storyFolderWhoseNameIsNoText()
{
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(bool, twin);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray folder = QFile::encodeName(work.path()) + "/story\xff";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // Qt cannot name the folder to remove it with the rest.
    struct Remover {
        QByteArray path;
        ~Remover() { ::rmdir(path.constData()); }
    } remover { folder };
    if (twin) {
        // A story the reader can read, so that reading it would show.
        const QDir other(work.path() + QStringLiteral("/story\uFFFD"));
        QVERIFY(other.mkpath(QStringLiteral("dat")));
        QFile chapter(other.filePath(QStringLiteral("dat/r00")));
        QVERIFY(chapter.open(QIODevice::WriteOnly));
        chapter.write("9,0,,a\r\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());

    // QProcess passes text; the shell passes the byte as it is.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    process.start(QStringLiteral("/bin/sh"),
        QStringList { "-c", "exec \"$0\" \"$(printf 'story\\377')\" \"$@\"", program } + options);
    // The reader that took another folder would read it and wait for ever.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the program did not end: it read another folder");
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 2, qPrintable(err));
    // The whole sentence, with the byte that is not UTF-8 shown as such.
    QVERIFY2(err.contains(QStringLiteral("the name story\\xff is not valid UTF-8 text")), qPrintable(err));
    QVERIFY2(err.trimmed().endsWith(QStringLiteral("so that its name is valid UTF-8")), qPrintable(err));
}

void TestCommandLine::storeThatIsNoFileLetsTheReaderStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("/dev/zero") << "zero";
}

// The story's settings store as a named pipe blocked the reader before its
// first window, and as /dev/zero ended it; the reader now says so and
// starts with the defaults.
void TestCommandLine::storeThatIsNoFileLetsTheReaderStart()
{
    QFETCH(QString, kind);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(work.path());
    QVERIFY(dir.mkpath(QStringLiteral("story/dat")));
    const QString story = dir.filePath(QStringLiteral("story"));
    QFile chapter(QDir(story).filePath(QStringLiteral("dat/r00")));
    QVERIFY(chapter.open(QIODevice::WriteOnly));
    chapter.write("9,0,,a\r\n");
    chapter.close();
    // Where the reader will look for the story's store, worked out under the
    // configuration folder it is given.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString store = storeFilePathFor(story, QFileInfo(QStringLiteral(VELDRANA_READER)).path());
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", configHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    if (kind == QStringLiteral("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), store));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(VELDRANA_READER), { story });
    QVERIFY(reader.waitForStarted());
    // The reader waits on its title menu once it has started; it is ended
    // here once it has said what it makes of the store.
    QString err;
    QElapsedTimer timer;
    timer.start();
    while (!err.contains(QStringLiteral("is no settings file")) && reader.state() == QProcess::Running
        && timer.elapsed() < 30000) {
        reader.waitForReadyRead(1000);
        err += QString::fromUtf8(reader.readAllStandardError());
    }
    const bool running = reader.state() == QProcess::Running;
    reader.kill();
    reader.waitForFinished();
    err += QString::fromUtf8(reader.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("veldrana: the settings store ") + store), qPrintable(err));
    QVERIFY2(running, qPrintable(err));
}

void TestCommandLine::helpFitsATerminal_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("reader") << QStringLiteral(VELDRANA_READER);
    QTest::newRow("checker") << QStringLiteral(VELDRANA_CHECK_TOOL);
    QTest::newRow("storyboard") << QStringLiteral(VELDRANA_STORYBOARD_TOOL);
}

// Every line of --help fits a terminal of 80 columns, so that none wraps in
// the middle of a word, Japanese defaults counted at their width.
void TestCommandLine::helpFitsATerminal()
{
    QFETCH(QString, program);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess process;
    process.setProcessEnvironment(withoutDisplay(home.path()));
    process.start(program, { QStringLiteral("--help") });
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 5);
    for (const QString &line : lines)
        QVERIFY2(terminalColumns(line) <= 80,
            qPrintable(QStringLiteral("%1 columns: %2").arg(terminalColumns(line)).arg(line)));
}

void TestCommandLine::optionValuesJoined_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArrayList>("joined");

    QTest::newRow("an option and its value")
        << QByteArrayList { "story", "--name", "Mika" } << QByteArrayList { "story", "--name=Mika" };
    QTest::newRow("a value spelled as an option")
        << QByteArrayList { "--name", "--title", "story" } << QByteArrayList { "--name=--title", "story" };
    QTest::newRow("bytes of the value as they are") << QByteArrayList { "--out", "b\xff\xe3\x83\x9f", "--chapter", "" }
                                                    << QByteArrayList { "--out=b\xff\xe3\x83\x9f", "--chapter=" };
    QTest::newRow("already joined") << QByteArrayList { "--name=Mika", "story" }
                                    << QByteArrayList { "--name=Mika", "story" };
    QTest::newRow("options without a value, and others") << QByteArrayList { "--live", "story", "--title", "x", "-name",
        "y" } << QByteArrayList { "--live", "story", "--title", "x", "-name", "y" };
    QTest::newRow("the value missing") << QByteArrayList { "story", "--name" } << QByteArrayList { "story", "--name" };
    QTest::newRow("after --") << QByteArrayList { "--out", "o", "--", "--name", "x" }
                              << QByteArrayList { "--out=o", "--", "--name", "x" };
}

// Qt takes its own options out of the command line before the program reads
// it, with the argument after each; the program's options that take a value
// are handed to it joined to their values, which the parser reads as before.
void TestCommandLine::optionValuesJoined()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArrayList, joined);
    const QStringList namesWithValue { "name", "out", "chapter" };
    QCOMPARE(withOptionValuesJoined(arguments, namesWithValue), joined);

    // The parser reads the same options from both.
    const auto parsed = [&](const QByteArrayList &line) {
        QCommandLineParser parser;
        for (const QString &name : namesWithValue)
            parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("VALUE")));
        parser.addOption(QCommandLineOption(QStringLiteral("live")));
        QStringList texts { QStringLiteral("program") };
        for (const QByteArray &argument : line)
            texts << QString::fromUtf8(argument);
        parser.parse(texts);
        QStringList seen;
        for (const QString &name : parser.optionNames())
            seen << name + QLatin1Char('=') + parser.value(name);
        return seen + parser.positionalArguments() + QStringList { parser.errorText() };
    };
    QCOMPARE(parsed(joined), parsed(arguments));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
