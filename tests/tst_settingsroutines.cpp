/*
 * Checks how the reader's settings, name and progress pass between a ReaderSettings struct and an
 * INI file through a SettingsStore. Qt Test runs init before each test function and each data row,
 * so a case starts with its own temporary folder and a store whose file does not exist yet. Tests
 * put bytes into that file with writeRaw or go through the write routines, then read back by the
 * load routines, or look at the plain text with fileText. What the routines report on stderr is
 * captured and compared whole, so a warning too many fails a test just as a missing one does.
 */
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "support/stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Builds the exact line expected on stderr for a stored text that is refused, line end included.
// The number is the fallback taken instead, so a delay of 11 gives: ignoring stored Message_timer
// "11": using 3.
QString warning(const QString &key, const QString &stored, int used)
{
    return QStringLiteral("veldrana: ignoring stored %1 \"%2\": using %3\n").arg(key, stored).arg(used);
}

// Settings that no read of the store would give, to show what a routine
// leaves alone.
ReaderSettings untouchedSettings()
{
    ReaderSettings s;
    // Loading must leave the chapter and the replaying flag alone, so the load tests look for this
    // 4 and this 1 afterwards. The numbers 7 and 77 below lie outside what a load accepts, so a
    // field that was skipped cannot pass for one that was read.
    s.currentChapter = 4;
    s.heroName = QStringLiteral("untouched");
    s.typingSpeed = 7;
    s.advanceMode = 7;
    s.autoAdvanceSeconds = 77;
    s.soundEffects = 7;
    s.replaying = 1;
    return s;
}

} // namespace

class TestSettingsRoutines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resetSettingsGivesTheNewGameValues();
    void loadFromAnEmptyStoreGivesTheDefaults();
    void loadReadsStoredTexts_data();
    void loadReadsStoredTexts();
    void loadReadsTheNameByTheTypedNameRule_data();
    void loadReadsTheNameByTheTypedNameRule();
    void saveWritesEachKeyInOrderAndNotTheProgress();
    void saveThenLoadGivesTheSameSettings_data();
    void saveThenLoadGivesTheSameSettings();
    void saveRepairsAnIgnoredValue();
    void progressReads_data();
    void progressReads();
    void progressAndNameWrites();

private:
    void writeRaw(const QByteArray &content);
    QString fileText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // Works on a path inside m_dir, so the folder has to be made first. Being declared after it,
    // the store is also destroyed before the folder is removed.
    std::unique_ptr<SettingsStore> m_store;
};

void TestSettingsRoutines::initTestCase()
{
    // Sends the standard locations to Qt's test folders, so that a lookup of the user's settings
    // path cannot reach real settings.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettingsRoutines::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The mirvane subfolder is deliberately not created here. One test checks that reading alone
    // does not make it, and the tests that save at once need the write to make it.
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("mirvane/mirvane.ini")));
}

// Puts bytes into the file without the store's own quoting, for texts that the save routines would
// not write. The callers do this before the store is first used. The file is closed on return, so
// the content is complete by then. A failed check in here leaves only this helper: the test is
// marked failed, but its remaining lines still run.
void TestSettingsRoutines::writeRaw(const QByteArray &content)
{
    QDir().mkpath(QFileInfo(m_store->filePath()).path());
    QFile file(m_store->filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QString TestSettingsRoutines::fileText() const
{
    QFile file(m_store->filePath());
    // A file that cannot be opened gives an empty text, which makes the caller's comparison fail.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestSettingsRoutines::resetSettingsGivesTheNewGameValues()
{
    // Each field starts with a value different from the one expected below, so a field that the
    // reset forgets shows up.
    ReaderSettings s = untouchedSettings();
    resetSettings(s);
    QCOMPARE(s.replaying, int16_t(0));
    QCOMPARE(s.currentChapter, int16_t(0));
    QCOMPARE(s.heroName, QStringLiteral("ルシファー"));
    QCOMPARE(s.advanceMode, int16_t(0));
    QCOMPARE(s.typingSpeed, int16_t(1));
    QCOMPARE(s.autoAdvanceSeconds, int16_t(3));
    QCOMPARE(s.soundEffects, int16_t(1));
}

void TestSettingsRoutines::loadFromAnEmptyStoreGivesTheDefaults()
{
    ReaderSettings s = untouchedSettings();
    StderrCapture capture;
    loadSettings(s, *m_store);
    // A key that is missing gives its default silently. That differs from a key stored with an
    // empty value, which is reported, as the row "speed empty" shows.
    QCOMPARE(capture.finish(), QString());

    QCOMPARE(s.heroName, QStringLiteral("ルシファー"));
    QCOMPARE(s.typingSpeed, int16_t(1));
    QCOMPARE(s.advanceMode, int16_t(0));
    QCOMPARE(s.autoAdvanceSeconds, int16_t(3));
    QCOMPARE(s.soundEffects, int16_t(1));
    QCOMPARE(s.currentChapter, int16_t(4));
    QCOMPARE(s.replaying, int16_t(1));
    QCOMPARE(readProgress(*m_store), int16_t(0));
    // Reading must not leave traces on disk: neither the load nor the progress read may create the
    // store's folder.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_store->filePath()).path()));
}

void TestSettingsRoutines::loadReadsStoredTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("line"); // the value as it stands in the file
    QTest::addColumn<QString>("stored"); // the text that the store gives for it
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("ignored");

    using namespace settingskeys;
    // The rows stand on both sides of the limits: speed runs from 0 to 3, type from 0 to 1 and the
    // delay from 1 to 10. A value outside is not moved to the nearest limit but replaced by the
    // default, so a delay of 11 becomes 3 and not 10.
    QTest::newRow("delay 10") << kMessageTimer << QByteArray("10") << "10" << 10 << false;
    QTest::newRow("delay 1") << kMessageTimer << QByteArray("1") << "1" << 1 << false;
    QTest::newRow("speed 0") << kMessageSpeed << QByteArray("0") << "0" << 0 << false;
    QTest::newRow("speed 3") << kMessageSpeed << QByteArray("3") << "3" << 3 << false;
    // Blanks around a number are accepted. The quotes in the file keep them in the stored text,
    // which is why the two columns differ.
    QTest::newRow("speed with blanks") << kMessageSpeed << QByteArray("\" 2 \"") << " 2 " << 2 << false;
    QTest::newRow("type 1") << kMessageType << QByteArray("1") << "1" << 1 << false;
    QTest::newRow("sound 0") << kSoundUse << QByteArray("0") << "0" << 0 << false;

    QTest::newRow("speed not a number") << kMessageSpeed << QByteArray("fast") << "fast" << 1 << true;
    QTest::newRow("speed empty") << kMessageSpeed << QByteArray("") << "" << 1 << true;
    QTest::newRow("speed fraction") << kMessageSpeed << QByteArray("1.5") << "1.5" << 1 << true;
    // 99999 does not fit the 16-bit field, whose highest value is 32767. It must be refused, not
    // cut down to its low bits.
    QTest::newRow("speed overflow") << kMessageSpeed << QByteArray("99999") << "99999" << 1 << true;
    QTest::newRow("speed 4") << kMessageSpeed << QByteArray("4") << "4" << 1 << true;
    QTest::newRow("speed -1") << kMessageSpeed << QByteArray("-1") << "-1" << 1 << true;
    QTest::newRow("type 2") << kMessageType << QByteArray("2") << "2" << 0 << true;
    QTest::newRow("type -1") << kMessageType << QByteArray("-1") << "-1" << 0 << true;
    QTest::newRow("delay 0") << kMessageTimer << QByteArray("0") << "0" << 3 << true;
    QTest::newRow("delay 11") << kMessageTimer << QByteArray("11") << "11" << 3 << true;
    QTest::newRow("delay hexadecimal") << kMessageTimer << QByteArray("&H5") << "&H5" << 3 << true;
    QTest::newRow("sound true") << kSoundUse << QByteArray("-1") << "-1" << 1 << true;
    QTest::newRow("sound word") << kSoundUse << QByteArray("\"on, please\"") << "on, please" << 1 << true;
}

void TestSettingsRoutines::loadReadsStoredTexts()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, line);
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QFETCH(bool, ignored);
    // A progress that is no number must not disturb the load, which never
    // reads it.
    writeRaw("[setting]\nChapter_no=broken\n" + key.toUtf8() + '=' + line + '\n');

    ReaderSettings s = untouchedSettings();
    StderrCapture capture;
    loadSettings(s, *m_store);
    const QString report = capture.finish();

    // Pairs each key with the field it loads into, so that one loop can check the key under test
    // and the three that are absent from the file.
    const QMap<QString, int16_t> loaded {
        { settingskeys::kMessageSpeed, s.typingSpeed },
        { settingskeys::kMessageType, s.advanceMode },
        { settingskeys::kMessageTimer, s.autoAdvanceSeconds },
        { settingskeys::kSoundUse, s.soundEffects },
    };
    const QMap<QString, int16_t> defaults {
        { settingskeys::kMessageSpeed, 1 },
        { settingskeys::kMessageType, 0 },
        { settingskeys::kMessageTimer, 3 },
        { settingskeys::kSoundUse, 1 },
    };
    // Only the key of this row may differ from its default. For "speed 3" the speed is 3, while
    // type, delay and sound stay 0, 3 and 1.
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        QCOMPARE(int(it.value()), it.key() == key ? expected : int(defaults.value(it.key())));
    // In the ignored rows the expected value is the default itself, so it also serves as the
    // number that the warning names.
    QCOMPARE(report, ignored ? warning(key, stored, expected) : QString());
    QCOMPARE(s.currentChapter, int16_t(4));
    QCOMPARE(s.replaying, int16_t(1));
}

void TestSettingsRoutines::loadReadsTheNameByTheTypedNameRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces around") << QStringLiteral(" ルシ ") << QStringLiteral(" ルシ ");
    QTest::newRow("comma, not a list") << QStringLiteral("a,b") << QStringLiteral("a,b");
    // A name edited by hand keeps to the rules of a typed one.
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("ルシファー");
    QTest::newRow("empty") << QString() << QStringLiteral("ルシファー");
    QTest::newRow("a line break alone") << QStringLiteral("\n") << QStringLiteral("ルシファー");
    // The break between the lines becomes one space, the escape character vanishes, and the break
    // at the end leaves no space behind.
    QTest::newRow("lines and a control character")
        << QStringLiteral("一行目\n二\u001b行目\n") << QStringLiteral("一行目 二行目");
}

void TestSettingsRoutines::loadReadsTheNameByTheTypedNameRule()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    // The text goes in through writeHeroName and comes back through loadSettings, so a row checks
    // what the two do together.
    writeHeroName(*m_store, stored);
    ReaderSettings s;
    loadSettings(s, *m_store);
    QCOMPARE(s.heroName, name);
}

void TestSettingsRoutines::saveWritesEachKeyInOrderAndNotTheProgress()
{
    ReaderSettings s;
    s.heroName = QStringLiteral("ルシファー");
    s.typingSpeed = 3;
    s.advanceMode = 1;
    s.autoAdvanceSeconds = 10;
    s.soundEffects = 0;
    s.currentChapter = 2;
    saveSettings(s, *m_store);
    // Each key is its own write, so a new file lists them in the order written.
    QCOMPARE(fileText(),
        QStringLiteral("[setting]\nChara_nm=\"ルシファー\"\nMessage_speed=3\nMessage_type=1\n"
                       "Message_timer=10\nSound_use=0\n"));

    // A stored progress stays what it was.
    writeProgress(*m_store, 5);
    s.currentChapter = 1;
    saveSettings(s, *m_store);
    QCOMPARE(readProgress(*m_store), int16_t(5));
}

void TestSettingsRoutines::saveThenLoadGivesTheSameSettings_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("sound");

    QTest::newRow("new game") << 1 << 0 << 3 << 1;
    // This row and the next hold the ends of the ranges that a load accepts, so a limit drawn too
    // tight would give a default and a warning.
    QTest::newRow("lowest") << 0 << 0 << 1 << 0;
    QTest::newRow("highest") << 3 << 1 << 10 << 1;
}

void TestSettingsRoutines::saveThenLoadGivesTheSameSettings()
{
    QFETCH(int, speed);
    QFETCH(int, type);
    QFETCH(int, timer);
    QFETCH(int, sound);
    ReaderSettings saved;
    // Blanks at both ends, a comma and quotation marks are what an INI file could lose or split if
    // they were written without quoting and escaping.
    saved.heroName = QStringLiteral(" 名前, \"x\" ");
    saved.typingSpeed = int16_t(speed);
    saved.advanceMode = int16_t(type);
    saved.autoAdvanceSeconds = int16_t(timer);
    saved.soundEffects = int16_t(sound);
    saveSettings(saved, *m_store);

    ReaderSettings loaded;
    StderrCapture capture;
    loadSettings(loaded, *m_store);
    QCOMPARE(capture.finish(), QString());
    QCOMPARE(loaded.heroName, saved.heroName);
    QCOMPARE(loaded.typingSpeed, saved.typingSpeed);
    QCOMPARE(loaded.advanceMode, saved.advanceMode);
    QCOMPARE(loaded.autoAdvanceSeconds, saved.autoAdvanceSeconds);
    QCOMPARE(loaded.soundEffects, saved.soundEffects);
}

void TestSettingsRoutines::saveRepairsAnIgnoredValue()
{
    writeRaw("[setting]\nMessage_speed=x\n");
    ReaderSettings s;
    {
        StderrCapture capture;
        loadSettings(s, *m_store);
        QCOMPARE(capture.finish(), warning(settingskeys::kMessageSpeed, QStringLiteral("x"), 1));
    }
    // The refused load has put the default 1 into the struct, and saving writes it over the "x".
    // That is why the next load has nothing to report.
    saveSettings(s, *m_store);
    StderrCapture capture;
    loadSettings(s, *m_store);
    QCOMPARE(capture.finish(), QString());
    // The line ends on both sides make this match the whole line, so that a value such as 10 would
    // not pass.
    QVERIFY(fileText().contains(QStringLiteral("\nMessage_speed=1\n")));
}

void TestSettingsRoutines::progressReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<bool>("progressIgnored");
    QTest::addColumn<bool>("lastIndexIgnored");

    // The last index is the progress less one, so a progress of 5 gives 4 and nothing stored gives
    // -1. Unlike the settings, progress has no narrower range: whatever fits 16 bits is kept,
    // negative numbers included.
    QTest::newRow("nothing stored") << QByteArray() << "0" << 0 << -1 << false << false;
    QTest::newRow("1") << QByteArray("Chapter_no=1") << "1" << 1 << 0 << false << false;
    QTest::newRow("5") << QByteArray("Chapter_no=5") << "5" << 5 << 4 << false << false;
    QTest::newRow("blanks") << QByteArray("Chapter_no=\" 3 \"") << " 3 " << 3 << 2 << false << false;
    QTest::newRow("above 5 kept") << QByteArray("Chapter_no=7") << "7" << 7 << 6 << false << false;
    QTest::newRow("-1 kept") << QByteArray("Chapter_no=-1") << "-1" << -1 << -2 << false << false;
    QTest::newRow("highest") << QByteArray("Chapter_no=32767") << "32767" << 32767 << 32766 << false << false;
    // The progress itself is valid, but one less would be -32769, which 16 bits cannot hold. Only
    // the index read therefore reports the value and goes on from 0, giving -1.
    QTest::newRow("lowest has no last index")
        << QByteArray("Chapter_no=-32768") << "-32768" << -32768 << -1 << false << true;
    QTest::newRow("word") << QByteArray("Chapter_no=three") << "three" << 0 << -1 << true << true;
    QTest::newRow("empty") << QByteArray("Chapter_no=") << "" << 0 << -1 << true << true;
    QTest::newRow("fraction") << QByteArray("Chapter_no=2.5") << "2.5" << 0 << -1 << true << true;
    QTest::newRow("overflow") << QByteArray("Chapter_no=40000") << "40000" << 0 << -1 << true << true;
}

void TestSettingsRoutines::progressReads()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, stored);
    QFETCH(int, progress);
    QFETCH(int, lastIndex);
    QFETCH(bool, progressIgnored);
    QFETCH(bool, lastIndexIgnored);
    // A null array marks the row without a file, so the store is read with nothing on disk.
    if (!content.isNull())
        writeRaw("[setting]\n" + content + '\n');
    // Both reads give the same line. It names the progress taken, 0, even where the index returned
    // is -1.
    const QString ignored = warning(settingskeys::kChapterNo, stored, 0);

    StderrCapture progressCapture;
    const int16_t readValue = readProgress(*m_store);
    QCOMPARE(progressCapture.finish(), progressIgnored ? ignored : QString());
    QCOMPARE(int(readValue), progress);

    // A capture of its own shows that the second read reports the bad value again, and that the
    // lowest progress is reported here but not above.
    StderrCapture lastCapture;
    const int16_t lastValue = readLastUnlockedIndex(*m_store);
    QCOMPARE(lastCapture.finish(), lastIndexIgnored ? ignored : QString());
    QCOMPARE(int(lastValue), lastIndex);
}

void TestSettingsRoutines::progressAndNameWrites()
{
    writeRaw("[setting]\nChapter_no=5\nChara_nm=old\n");
    // A new game's prologue ends with progress 1, whatever was stored.
    writeProgress(*m_store, 1);
    writeHeroName(*m_store, QStringLiteral("  ルシ  "));
    // Each write replaces its own value and leaves the other key and their order alone. The blanks
    // around the name survive because it is written in quotes.
    QCOMPARE(fileText(), QStringLiteral("[setting]\nChapter_no=1\nChara_nm=\"  ルシ  \"\n"));
    QCOMPARE(readProgress(*m_store), int16_t(1));

    // A negative progress, which the program never writes, still reads back.
    writeProgress(*m_store, -2);
    // Looks at the stored text itself, so that a wrong write cannot be hidden by a matching error
    // in readProgress.
    QCOMPARE(m_store->read(settingskeys::kChapterNo, QString()), QStringLiteral("-2"));
    QCOMPARE(readProgress(*m_store), int16_t(-2));
}

// Runs with a QCoreApplication, so the tests need no display. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsRoutines)
#include "tst_settingsroutines.moc"
