#include "engine/readingtimers.h"
#include "forms/surfaceview.h"
#include "media/qtsoundplayer.h"
#include "screens/heronamedialog.h"
#include "screens/readersettingsdialog.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"
#include "support/readerfixture.h"
#include "support/stderrcapture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>

// The reader against a hostile machine: a settings store that cannot be
// written at a chapter end, a chapter file changed under the open window, an
// audio device that goes away in the middle of a sound and a picture file
// swapped for something else between two commands. In each the reader must
// either go on or stop with its defined error, and say so.

namespace {

enum class StoreFault { FolderIsAFile, FullDisk };
enum class ChapterChange { Deleted, ReplacedByNewFile, CutShortInPlace, OverwrittenInPlace };
enum class Vanish { WithEndReport, Silently, AsItStarts };

// Sets a file size limit for as long as it lives. A write past the limit
// fails as it would on a full disk, and unlike a folder's permissions the
// limit binds root too. SIGXFSZ would end the process instead, so it is
// ignored for the whole run.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_ok; }

private:
    rlimit m_old {};
    bool m_ok { false };
};

// An audio device that disappears some time after a sound has started: it
// may still say that the sound has ended (as a sink stopped with an error
// does), drop it without a word, or take a sound and lose it at once. Once
// gone it refuses every later sound, as a device that is no longer there.
class VanishingOutput : public SoundOutput {
public:
    VanishingOutput(Clock &clock, Vanish how, int afterMs)
        : m_clock(clock)
        , m_how(how)
        , m_afterMs(afterMs)
    {
    }

    bool start(const WavFile &) override
    {
        stop();
        ++starts;
        if (gone)
            return false;
        m_active = true;
        if (m_how == Vanish::AsItStarts) {
            vanish();
            return true;
        }
        m_vanishing = m_clock.callAt(m_clock.nowMs() + m_afterMs, this, [this] { vanish(); });
        return true;
    }

    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    bool gone { false };
    int starts { 0 };

private:
    void vanish()
    {
        if (gone)
            return;
        gone = true;
        const bool wasActive = m_active;
        m_active = false;
        if (wasActive && m_how != Vanish::Silently)
            emit finished();
    }

    Clock &m_clock;
    std::unique_ptr<Clock::Alarm> m_vanishing;
    Vanish m_how;
    int m_afterMs;
    bool m_active { false };
};

QByteArray pictureBytes(QSize size, QColor color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A WAVE file of 8-bit mono silence at 8000 frames a second.
QByteArray silentWav(int milliseconds)
{
    const auto le = [](quint32 value, int bytes) {
        QByteArray out(bytes, Qt::Uninitialized);
        for (int i = 0; i < bytes; ++i)
            out[i] = char((value >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray samples(milliseconds * 8, '\x80');
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2);
    const QByteArray chunks
        = "fmt " + le(quint32(fmt.size()), 4) + fmt + "data" + le(quint32(samples.size()), 4) + samples;
    return "RIFF" + le(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comment lines, enough of them that the chapter is longer than the piece
// of it that the reader holds in memory, so that a change to the file is
// seen by the reads still to come.
QStringList padding(int bytes)
{
    QStringList lines;
    int total = 0;
    for (int i = 0; total < bytes; ++i) {
        lines << QStringLiteral("' padding line %1, which the reader passes over").arg(i, 6, 10, QLatin1Char('0'));
        total += int(lines.back().size()) + 2;
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(StoreFault)
Q_DECLARE_METATYPE(ChapterChange)
Q_DECLARE_METATYPE(Vanish)
Q_DECLARE_METATYPE(std::optional<ErrorKind>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unwritableStoreAtChapterEnd_data();
    void unwritableStoreAtChapterEnd();
    void chapterFileChangedWhileRead_data();
    void chapterFileChangedWhileRead();
    void soundDeviceVanishes_data();
    void soundDeviceVanishes();
    void readingGoesOnWhenTheDeviceVanishes();
    void pictureChangedBetweenCommands_data();
    void pictureChangedBetweenCommands();
    void hugeLineIsQuotedInPart_data();
    void hugeLineIsQuotedInPart();

private:
    void startReading();
    // Presses Enter at each waiting message until the reader leaves the
    // chapter, and gives the speakers of the messages it stopped at.
    QStringList readToChapterEnd(int maxStops);

    TestProgram *m_test { nullptr };
    ReadingWindow *m_form { nullptr };
};

void TestFaults::initTestCase()
{
    FormWindow::installKeyPreview();
}

void TestFaults::init()
{
    m_test = new TestProgram;
    resetSettings(m_test->settings());
    m_test->settings().typingSpeed = 3;
    m_form = new ReadingWindow(m_test->program);
}

void TestFaults::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_test;
    m_test = nullptr;
}

void TestFaults::startReading()
{
    m_form->load();
    m_form->show();
    m_test->timers.timer(readingtimers::kOpening).fire();
}

QStringList TestFaults::readToChapterEnd(int maxStops)
{
    QStringList speakers;
    while (m_form->state() == ReadingEngine::State::WaitingForReader && speakers.size() < maxStops) {
        speakers << m_form->messageWindow().speakerLabel().text();
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);
    }
    return speakers;
}

void TestFaults::unwritableStoreAtChapterEnd_data()
{
    QTest::addColumn<StoreFault>("fault");
    QTest::addColumn<int>("chapter");

    for (const auto &[fault, name] : { std::pair { StoreFault::FolderIsAFile, "folder is a file" },
             std::pair { StoreFault::FullDisk, "full disk" } }) {
        QTest::addRow("%s, prologue with the name and the settings dialog", name) << fault << 0;
        QTest::addRow("%s, chapter 2", name) << fault << 2;
        QTest::addRow("%s, epilogue", name) << fault << 5;
    }
}

void TestFaults::unwritableStoreAtChapterEnd()
{
    QFETCH(StoreFault, fault);
    QFETCH(int, chapter);

    const bool prologue = chapter == 0;
    QStringList lines;
    if (prologue)
        lines << QStringLiteral("C");
    lines << QStringLiteral("8,2,＠,the chapter's last words");
    writeChapter(*m_test, chapter, lines);
    writeChapter(*m_test, chapter + 1, { QStringLiteral("8,1,next,chapter") });
    m_test->settings().currentChapter = static_cast<int16_t>(chapter);

    // The reader presses OK in both dialogs, so that they write as well.
    m_test->modal.handler = [](FormWindow &window) {
        if (auto *name = qobject_cast<HeroNameDialog *>(&window)) {
            name->nameEdit().setText(QStringLiteral("Aki"));
            name->okClicked();
        } else if (auto *settings = qobject_cast<ReaderSettingsDialog *>(&window)) {
            settings->okClicked();
        }
    };

    std::unique_ptr<SettingsStore> blocked;
    std::optional<FileSizeLimit> limit;
    if (fault == StoreFault::FolderIsAFile) {
        m_test->writeStoryFile(QStringLiteral("blocked"), "a file where the folder should be");
        blocked = std::make_unique<SettingsStore>(m_test->storyDir.filePath(QStringLiteral("blocked/mirvane.ini")));
        blocked->setFailureNotice(m_test->program.services.notice);
        m_test->program.services.store = blocked.get();
    } else {
        // A store already larger than the limit can no longer be rewritten,
        // while the few lines of the report still fit into theirs.
        QVERIFY(m_test->store->write(QStringLiteral("Notes"), QString(8000, u'x')));
        QVERIFY(m_test->store->write(settingskeys::kChapterNo, QStringLiteral("3")));
        limit.emplace(4096);
        QVERIFY(limit->isSet());
    }
    SettingsStore &store = *m_test->program.services.store;
    const QByteArray storedBefore = readFile(store.filePath());

    StderrCapture capture;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);
    const ReadingEngine::State afterEnd = m_form->state();
    if (afterEnd == ReadingEngine::State::BetweenChapters)
        m_test->timers.timer(readingtimers::kNextChapter).fire();
    const QString report = capture.finish();
    limit.reset();

    QVERIFY(m_test->errors.errors.empty());
    if (chapter == 5) {
        QCOMPARE(afterEnd, ReadingEngine::State::Finished);
        QVERIFY(!m_form->messageWindow().closingPanel().isHidden());
    } else {
        // The reader goes on as if the write had worked.
        QCOMPARE(afterEnd, ReadingEngine::State::BetweenChapters);
        QCOMPARE(m_test->settings().currentChapter, int16_t(chapter + 1));
        QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
        QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("next"));
    }
    if (prologue) {
        // The name typed in is used although it could not be kept.
        QCOMPARE(m_test->settings().heroName, QStringLiteral("Aki"));
        QCOMPARE(m_test->modal.shown,
            (QStringList { QStringLiteral("HeroNameDialog"), QStringLiteral("ReaderSettingsDialog") }));
    }

    // Every failed write is told, none is passed off as saved, and the
    // store holds what it held before.
    QVERIFY2(report.contains(QStringLiteral("veldrana: could not save setting Chapter_no: ")), qPrintable(report));
    const QStringList savedKeys = { settingskeys::kCharaName, settingskeys::kMessageSpeed, settingskeys::kMessageType,
        settingskeys::kMessageTimer, settingskeys::kSoundUse };
    for (const QString &key : savedKeys) {
        const QString line = QStringLiteral("veldrana: could not save setting %1: ").arg(key);
        const int expected = chapter == 5 ? 0 : prologue ? (key == settingskeys::kCharaName ? 3 : 2) : 1;
        QVERIFY2(report.count(line) == expected, qPrintable(key + QStringLiteral(" in:\n") + report));
    }
    QCOMPARE(readFile(store.filePath()), storedBefore);
    // The reader is told in a notice too, once however many writes failed,
    // beginning with the first thing that was not kept.
    QCOMPARE(m_test->notices.size(), 1);
    const QString first = prologue ? QStringLiteral("The hero's name") : QStringLiteral("Your progress");
    QVERIFY2(m_test->notices[0].startsWith(first + QStringLiteral(" could not be saved in ")),
        qPrintable(m_test->notices[0]));
    QVERIFY2(m_test->notices[0].contains(fault == StoreFault::FullDisk ? QStringLiteral("File too large")
                                                                       : QStringLiteral("where the folder should be")),
        qPrintable(m_test->notices[0]));
}

void TestFaults::chapterFileChangedWhileRead_data()
{
    QTest::addColumn<ChapterChange>("change");
    QTest::addColumn<bool>("longChapter");
    QTest::addColumn<QStringList>("speakers");

    const QStringList whole = { QStringLiteral("first"), QStringLiteral("last") };
    QTest::newRow("deleted, short chapter") << ChapterChange::Deleted << false << whole;
    QTest::newRow("deleted, long chapter") << ChapterChange::Deleted << true << whole;
    QTest::newRow("replaced by a new file") << ChapterChange::ReplacedByNewFile << true << whole;
    // The open file itself loses the lines not yet read: the chapter ends
    // with what the reader had.
    QTest::newRow("cut short in place") << ChapterChange::CutShortInPlace << true
                                        << QStringList { QStringLiteral("first") };
    // Only the start of the file is known: later lines may be old or new.
    QTest::newRow("overwritten in place") << ChapterChange::OverwrittenInPlace << true << QStringList();
}

void TestFaults::chapterFileChangedWhileRead()
{
    QFETCH(ChapterChange, change);
    QFETCH(bool, longChapter);
    QFETCH(QStringList, speakers);

    QStringList lines { QStringLiteral("8,1,first,one") };
    if (longChapter)
        lines << padding(100 * 1024);
    lines << QStringLiteral("8,1,last,two");
    writeChapter(*m_test, 1, lines);
    writeChapter(*m_test, 2, { QStringLiteral("8,1,next,chapter") });
    m_test->settings().currentChapter = 1;
    const QString path = m_test->storyDir.filePath(QStringLiteral("dat/r01"));
    const qint64 size = QFileInfo(path).size();

    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    switch (change) {
    case ChapterChange::Deleted:
        QVERIFY(QFile::remove(path));
        break;
    case ChapterChange::ReplacedByNewFile:
        QVERIFY(QFile::remove(path));
        writeChapter(*m_test, 1, { QStringLiteral("8,1,stranger,from another file") });
        break;
    case ChapterChange::CutShortInPlace:
        QVERIFY(QFile::resize(path, 20));
        break;
    case ChapterChange::OverwrittenInPlace: {
        // Lines of the same length as the file, the last filled with
        // blanks, so that no line of the new text is cut in two.
        const QByteArray newLine = "9,1,new,line\r\n";
        QByteArray other;
        while (other.size() + newLine.size() <= size)
            other += newLine;
        other += QByteArray(size - other.size(), ' ');
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(other), size);
        break;
    }
    }

    const QStringList seen = readToChapterEnd(100);
    QVERIFY(m_test->errors.errors.empty());
    QCOMPARE(m_form->state(), ReadingEngine::State::BetweenChapters);
    if (change != ChapterChange::OverwrittenInPlace)
        QCOMPARE(seen, speakers);
    QCOMPARE(m_test->store->read(settingskeys::kChapterNo, {}), QStringLiteral("2"));
    m_test->timers.timer(readingtimers::kNextChapter).fire();
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("next"));
}

void TestFaults::soundDeviceVanishes_data()
{
    QTest::addColumn<Vanish>("how");
    QTest::addColumn<int>("mode");
    // How long the first play may take at most: the sound is 1500 ms long,
    // and the device goes away 30 ms into it.
    QTest::addColumn<int>("boundMs");

    const int whole = 1500 + QtSoundPlayer::EndMarginMs + 1000;
    QTest::newRow("sync, the device reports the end") << Vanish::WithEndReport << int(SoundMode::Sync) << 700;
    QTest::newRow("sync, the device says nothing") << Vanish::Silently << int(SoundMode::Sync) << whole;
    QTest::newRow("sync, lost as it starts") << Vanish::AsItStarts << int(SoundMode::Sync) << 700;
    QTest::newRow("async, the device reports the end") << Vanish::WithEndReport << int(SoundMode::Async) << 700;
    QTest::newRow("async, the device says nothing") << Vanish::Silently << int(SoundMode::Async) << 700;
}

void TestFaults::soundDeviceVanishes()
{
    QFETCH(Vanish, how);
    QFETCH(int, mode);
    QFETCH(int, boundMs);

    const std::optional<WavFile> bell = WavFile::load(QStringLiteral(VELDRANA_SOURCE_DIR "/demo/snd/bell.wav"));
    QVERIFY(bell);
    // A long sound, so that a wait for its full length would show.
    m_test->writeStoryFile(QStringLiteral("long.wav"), silentWav(1500));
    const QString longSound = m_test->storyDir.filePath(QStringLiteral("long.wav"));
    QCOMPARE(WavFile::load(longSound)->durationMs(), qint64(1500));

    VirtualClock clock;
    auto output = std::make_unique<VanishingOutput>(clock, how, 30);
    VanishingOutput *device = output.get();
    QtSoundPlayer player(bell, std::move(output), clock);

    qint64 start = clock.nowMs();
    player.play(longSound, SoundMode(mode));
    QVERIFY2((clock.nowMs() - start) < boundMs, qPrintable(QString::number((clock.nowMs() - start))));
    QTRY_VERIFY_WITH_TIMEOUT(device->gone, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 2000);

    // With the device gone, later sounds, the default chime among them,
    // return at once and leave nothing playing.
    start = clock.nowMs();
    player.play(longSound, SoundMode::Sync);
    player.play(m_test->storyDir.filePath(QStringLiteral("missing.wav")), SoundMode::Sync);
    player.play(longSound, SoundMode::Async);
    QVERIFY2((clock.nowMs() - start) < 300, qPrintable(QString::number((clock.nowMs() - start))));
    QVERIFY(!player.isPlaying());
    QCOMPARE(device->starts, 4);
}

void TestFaults::readingGoesOnWhenTheDeviceVanishes()
{
    m_test->writeStoryFile(
        QStringLiteral("snd/bell.wav"), readFile(QStringLiteral(VELDRANA_SOURCE_DIR "/demo/snd/bell.wav")));
    writeChapter(*m_test, 1,
        { QStringLiteral("1,bell.wav"), QStringLiteral("2,bell.wav"), QStringLiteral("1,bell.wav"),
            QStringLiteral("8,1,after,the sounds") });
    m_test->settings().currentChapter = 1;
    VirtualClock clock;
    QtSoundPlayer player(
        QtSoundPlayer::builtInChime(), std::make_unique<VanishingOutput>(clock, Vanish::Silently, 10), clock);
    m_test->program.services.sound = &player;

    const qint64 start = clock.nowMs();
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("after"));
    QVERIFY(m_test->errors.errors.empty());
    // At most the first sound's own length is waited for.
    QVERIFY2((clock.nowMs() - start) < 5000, qPrintable(QString::number((clock.nowMs() - start))));
    m_test->program.services.sound = &m_test->sound;
}

void TestFaults::pictureChangedBetweenCommands_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::optional<QByteArray>>("content"); // none: the file is deleted
    QTest::addColumn<std::optional<ErrorKind>>("error");

    const std::optional<ErrorKind> none;
    const auto invalid = std::optional(ErrorKind::InvalidPicture);
    const std::optional<QByteArray> garbage = QByteArray("this is no picture at all, only text");
    const QByteArray bmp = pictureBytes(QSize(600, 400), Qt::blue, "BMP");
    const QByteArray png = pictureBytes(QSize(600, 400), Qt::blue, "PNG");
    const QStringList background { QStringLiteral("3,1") };
    const QStringList eventPicture { QStringLiteral("4,1") };
    const QStringList table { QStringLiteral("3,1"), QStringLiteral("B,1") };

    QTest::newRow("background, garbage") << background << "3,1"
                                         << "img/back01" << garbage << invalid;
    QTest::newRow("background, empty file") << background << "3,1"
                                            << "img/back01" << std::optional(QByteArray("")) << invalid;
    QTest::newRow("background, BMP cut after its header") << background << "3,1"
                                                          << "img/back01" << std::optional(bmp.left(54)) << invalid;
    QTest::newRow("background, PNG with a broken body") << background << "3,1"
                                                        << "img/back01" << std::optional(png.left(60)) << invalid;
    QTest::newRow("background, deleted") << background << "3,1"
                                         << "img/back01" << std::optional<QByteArray>()
                                         << std::optional(ErrorKind::FileNotFound);
    QTest::newRow("background, another picture") << background << "3,1"
                                                 << "img/back01" << std::optional(bmp) << none;
    QTest::newRow("event picture, garbage") << eventPicture << "4,1"
                                            << "img/ribent01" << garbage << invalid;
    QTest::newRow("event picture over the background, garbage") << eventPicture << "4,-1"
                                                                << "img/ribent01" << garbage << invalid;
    QTest::newRow("character list, garbage") << table << "B,1"
                                             << "img/ed01" << garbage << invalid;
    // The list loaded the character's picture already: the file is not read again.
    QTest::newRow("character from the list, garbage") << table << "5,1"
                                                      << "img/ed01" << garbage << none;
}

void TestFaults::pictureChangedBetweenCommands()
{
    QFETCH(QStringList, before);
    QFETCH(QString, after);
    QFETCH(QString, file);
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(std::optional<ErrorKind>, error);

    writePicture(*m_test, QStringLiteral("img/back01"), QSize(600, 400), Qt::darkGreen);
    writePicture(*m_test, QStringLiteral("img/ribent01"), QSize(600, 400), Qt::darkGreen);
    writePicture(*m_test, QStringLiteral("img/ed01"), QSize(200, 400), Qt::yellow);
    writeChapter(*m_test, 1,
        before + QStringList { QStringLiteral("8,1,look,at the stage"), after, QStringLiteral("8,1,then,more") });
    m_test->settings().currentChapter = 1;
    startReading();
    QCOMPARE(m_form->state(), ReadingEngine::State::WaitingForReader);
    const QImage shown = m_form->stage().main().image().copy();

    const QString path = m_test->storyDir.filePath(file);
    QVERIFY(QFile::remove(path));
    if (content)
        m_test->writeStoryFile(file, *content);
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Return);

    if (!error) {
        QVERIFY(m_test->errors.errors.empty());
        QCOMPARE(m_form->messageWindow().speakerLabel().text(), QStringLiteral("then"));
        return;
    }
    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const RuntimeError &raised = m_test->errors.errors.front();
    QCOMPARE(raised.kind(), *error);
    QCOMPARE(raised.location().file, QStringLiteral("dat/r01"));
    QCOMPARE(raised.location().lineText, after);
    // What the stage showed stays as it was; the next message never comes.
    QCOMPARE(m_form->stage().main().image(), shown);
    QVERIFY(m_form->messageWindow().speakerLabel().text().isEmpty());
}

QTEST_MAIN(TestFaults)
void TestFaults::hugeLineIsQuotedInPart_data()
{
    QTest::addColumn<QString>("line");
    // How long each text that the report had to cut was, in its order.
    QTest::addColumn<QList<int>>("cutLengths");

    // A few megabytes stand for the hundreds that crashed the error box.
    const QString digits(5'000'000, u'7');
    QTest::newRow("a number too long for 16 bits, quoted in the detail too")
        << QStringLiteral("3,") + digits << QList<int> { 5'000'000, 5'000'002 };
    QTest::newRow("a message line too long for its cells")
        << QStringLiteral("8,1,n,") + digits << QList<int> { 5'000'006 };
}

void TestFaults::hugeLineIsQuotedInPart()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, cutLengths);
    writeChapter(*m_test, 0, { line });
    startReading();

    QCOMPARE(m_test->errors.errors.size(), size_t(1));
    const RuntimeError &error = m_test->errors.errors.front();
    QCOMPARE(error.kind(), ErrorKind::Overflow);
    // The box and standard error show report(), what() goes to a crash log.
    const QString report = error.report();
    QVERIFY2(report.size() < 1000, qPrintable(report));
    QVERIFY(std::strlen(error.what()) < 1000);
    // Each cut is made once, on the whole text, and names its length.
    QStringList cuts;
    for (qsizetype at = report.indexOf(QStringLiteral("[cut: ")); at >= 0;
         at = report.indexOf(QStringLiteral("[cut: "), at + 1))
        cuts << report.mid(at, report.indexOf(u']', at) + 1 - at);
    QStringList expected;
    for (int length : cutLengths)
        expected << QStringLiteral("[cut: 200 of %1 characters shown]").arg(length);
    QCOMPARE(cuts, expected);
    QVERIFY(report.endsWith(QStringLiteral("    ") + line.left(200) + QStringLiteral("… ") + expected.back()));
}

#include "tst_faults.moc"
