/*
 * Tests the zoom factor in two halves: how the command line accepts or refuses --zoom, and how
 * windowZoomFor combines the factor asked for with the one in the settings store. The second half
 * works on a real ini file in a temporary folder, which init replaces before each test function
 * and each data row, so no row sees what another stored. Files are prepared as raw bytes instead
 * of through the store, so that they can hold values edited by hand and show whether a read alters
 * them.
 */
#include "program/commandline.h"
#include "settings/programstate.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "settings/windowzoom.h"
#include "support/stderrcapture.h"

#include <memory>
#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Lets std::optional<int> be the type of a data column, so that "no zoom given" stays distinct
// from every number.
Q_DECLARE_METATYPE(std::optional<int>)

// The reader's --zoom and the factor it leaves in the settings store for the
// next runs, beside the keys that the reader's settings and progress use.
class TestWindowZoom : public QObject {
    Q_OBJECT

private slots:
    void init();

    void commandLine_data();
    void commandLine();
    void rememberedZoom_data();
    void rememberedZoom();
    void readingCreatesNothing();

private:
    void writeRaw(const QByteArray &content);
    QString fileText() const;

    // Declared before m_store, so the store is destroyed first, while its folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

void TestWindowZoom::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path is chosen here: the folder "mirvane" does not exist yet, which
    // readingCreatesNothing relies on.
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("mirvane/mirvane.ini")));
}

void TestWindowZoom::writeRaw(const QByteArray &content)
{
    // Opening a QFile for writing does not create missing folders.
    QDir().mkpath(QFileInfo(m_store->filePath()).path());
    QFile file(m_store->filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QString TestWindowZoom::fileText() const
{
    QFile file(m_store->filePath());
    // A missing file reads as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestWindowZoom::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<int>>("zoom"); // what the line asks for, once accepted
    QTest::addColumn<QString>("error"); // empty when the line is accepted

    // The common end of the messages about a bad value. With "veldrana: invalid zoom '5'" before
    // it, a row expects the value quoted as it was typed.
    const QString invalid = QStringLiteral(": give a whole number from 1 to 4\nTry 'veldrana --help'");
    QTest::newRow("none") << QStringList {} << std::optional<int>() << QString();
    QTest::newRow("--zoom 1") << QStringList { "--zoom", "1" } << std::optional<int>(1) << QString();
    QTest::newRow("--zoom=4") << QStringList { "--zoom=4" } << std::optional<int>(4) << QString();
    QTest::newRow("the last of two") << QStringList { "--zoom", "2", "--zoom", "3" } << std::optional<int>(3)
                                     << QString();
    QTest::newRow("0") << QStringList { "--zoom", "0" } << std::optional<int>()
                       << QStringLiteral("veldrana: invalid zoom '0'") + invalid;
    QTest::newRow("5") << QStringList { "--zoom", "5" } << std::optional<int>()
                       << QStringLiteral("veldrana: invalid zoom '5'") + invalid;
    QTest::newRow("a fraction") << QStringList { "--zoom", "1.5" } << std::optional<int>()
                                << QStringLiteral("veldrana: invalid zoom '1.5'") + invalid;
    QTest::newRow("a word") << QStringList { "--zoom=big" } << std::optional<int>()
                            << QStringLiteral("veldrana: invalid zoom 'big'") + invalid;
    QTest::newRow("no value") << QStringList { "--zoom" } << std::optional<int>()
                              << QStringLiteral("veldrana: Missing value after '--zoom'.");
}

// An accepted line yields no exit status and prints nothing; a refused one yields 2 and a message,
// and its zoom is not looked at.
void TestWindowZoom::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<int>, zoom);
    QFETCH(QString, error);
    ReaderCommandLine commandLine;
    StderrCapture captured;
    // The program's name goes first, as in argv.
    const std::optional<int> status = commandLine.check(QStringList { QStringLiteral("veldrana") } + arguments);
    const QString printed = captured.finish();
    if (error.isEmpty()) {
        QCOMPARE(status, std::optional<int>());
        QCOMPARE(printed, QString());
        QCOMPARE(commandLine.zoom(), zoom);
    } else {
        QCOMPARE(status, std::optional<int>(2));
        // Only the beginning is compared, so the message may go on after the expected text.
        QVERIFY2(printed.startsWith(error), qPrintable(printed));
    }
}

void TestWindowZoom::rememberedZoom_data()
{
    QTest::addColumn<QByteArray>("before"); // the store's file; empty for none
    QTest::addColumn<std::optional<int>>("requested");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("stored"); // Window_zoom afterwards; empty for missing

    // The name outside ASCII and the CRLF line ends make the file a stricter check that storing a
    // zoom leaves the other keys readable.
    const QByteArray design = "[setting]\r\nChapter_no=3\r\nChara_nm=ルシファー\r\nMessage_speed=2\r\n";
    QTest::newRow("nothing stored, nothing asked") << QByteArray() << std::optional<int>() << 1 << QString();
    QTest::newRow("asked for the first time") << QByteArray() << std::optional<int>(3) << 3 << QStringLiteral("3");
    QTest::newRow("remembered") << design + "Window_zoom=2\r\n" << std::optional<int>() << 2 << QStringLiteral("2");
    QTest::newRow("asked again") << design + "Window_zoom=2\r\n" << std::optional<int>(1) << 1 << QStringLiteral("1");
    QTest::newRow("the design's keys alone") << design << std::optional<int>() << 1 << QString();
    QTest::newRow("beside the design's keys") << design << std::optional<int>(4) << 4 << QStringLiteral("4");
    // An unusable value gives a zoom of 1 but stays in the file as it was.
    QTest::newRow("too large, edited by hand") << design + "Window_zoom=9\r\n"
                                               << std::optional<int>() << 1 << QStringLiteral("9");
    QTest::newRow("not a number") << design + "Window_zoom=big\r\n"
                                  << std::optional<int>() << 1 << QStringLiteral("big");
}

void TestWindowZoom::rememberedZoom()
{
    QFETCH(QByteArray, before);
    QFETCH(std::optional<int>, requested);
    QFETCH(int, zoom);
    QFETCH(QString, stored);
    if (!before.isEmpty())
        writeRaw(before);
    // Taken before windowZoomFor can write, to compare with afterwards, and before the capture
    // starts, so that nothing printed here ends up in the note.
    ReaderSettings remembered;
    loadSettings(remembered, *m_store);
    const int16_t progress = readProgress(*m_store);

    StderrCapture noted;
    QCOMPARE(windowZoomFor(requested, *m_store), zoom);
    const QString note = noted.finish();
    // A value the reader never writes is noted, as for the other keys.
    const bool ignored = !requested && !stored.isEmpty() && stored.toInt() != zoom;
    // For a stored "9" with nothing asked, 9 differs from the 1 in use, so the note is expected;
    // "big" converts to 0 and differs too. A factor asked for silences it.
    QCOMPARE(note,
        ignored ? QStringLiteral("veldrana: ignoring stored Window_zoom \"%1\": using 1\n").arg(stored) : QString());
    QCOMPARE(m_store->read(settingskeys::kWindowZoom, QString()), stored);
    // The reader's own keys read as before.
    ReaderSettings after;
    loadSettings(after, *m_store);
    QCOMPARE(after.heroName, remembered.heroName);
    QCOMPARE(after.typingSpeed, remembered.typingSpeed);
    QCOMPARE(readProgress(*m_store), progress);
    // And the next run without --zoom finds what this one was given.
    QCOMPARE(windowZoomFor(std::nullopt, *m_store), zoom);
}

void TestWindowZoom::readingCreatesNothing()
{
    QCOMPARE(windowZoomFor(std::nullopt, *m_store), 1);
    // Checks the folder and not just the file: asking for the zoom must leave no trace on disk.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_store->filePath()).path()));
    const QByteArray design = "[setting]\r\nChapter_no=3\r\n";
    writeRaw(design);
    QCOMPARE(windowZoomFor(std::nullopt, *m_store), 1);
    // The whole content is compared, so a rewrite that only changed line ends or added a default
    // Window_zoom would fail.
    QCOMPARE(fileText().toUtf8(), design);
}

// Needs no display, since the tests create no window.
QTEST_GUILESS_MAIN(TestWindowZoom)

#include "tst_windowzoom.moc"
