/*
 * Checks how WAVE bytes are parsed, loaded, cached and played. Small helpers build well-formed or
 * deliberately damaged files in memory. The parser tests take those bytes directly, while the
 * loading and playing tests mostly go through files in a temporary folder that init() makes anew.
 * In the player tests a virtual clock is shared by the player and a fake output, so waits and
 * limits are measured in virtual milliseconds. Each of them sets up the fake before calling
 * play(), then reads back what it was given and how often it was cut off.
 */
#include "media/qtsoundplayer.h"
#include "media/soundcache.h"
#include "media/wavfile.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>
#include <vector>

namespace {

// WAVE numbers are little-endian whatever the machine's own order, so the fixtures go through this
// and le32() instead of copying an integer's memory.
QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A chunk as a writer lays it out: its body padded to an even size. With a
// declared size other than the body's, the chunk is a damaged one, written
// without padding.
QByteArray chunk(const char *id, const QByteArray &body, std::optional<quint32> declared = std::nullopt)
{
    // Exactly four characters of the id are taken, so "fmt " needs its trailing space. An
    // undamaged "LIST" chunk with the 7-byte body "INFOabc" declares 7, gets one padding byte and
    // takes 8 + 7 + 1 = 16 bytes.
    QByteArray out = QByteArray(id, 4) + le32(declared.value_or(quint32(body.size()))) + body;
    if (!declared && body.size() % 2 == 1)
        out += '\0';
    return out;
}

// Gives the 16-byte body of a plain format chunk: tag, channels, rate, bytes per second, bytes per
// frame, bits per sample. Two channels of 16 bits give 2 * 16 / 8 = 4 bytes per frame. Values are
// not checked, so that rows can ask for formats the parser must refuse.
QByteArray fmtBody(quint16 tag, int channels, int rate, int bits)
{
    const int frameBytes = channels * bits / 8;
    return le16(tag) + le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * frameBytes))
        + le16(quint16(frameBytes)) + le16(quint16(bits));
}

// Extends the plain body to 40 bytes. The 22 is the number of bytes after it: 2 for the bits, 4
// for the mask, 2 for subFormat and 14 fixed ones. The real encoding stands in subFormat, as the
// tag in front only says that the format is extensible.
QByteArray extensibleFmtBody(int channels, int rate, int bits, quint16 subFormat)
{
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(quint16(bits)) + le32(3) + le16(subFormat)
        + QByteArray::fromHex("000000001000800000aa00389b71");
}

QByteArray riff(const QByteArray &chunks)
{
    // The size counts the four letters of "WAVE" and the chunks, but not the 8 bytes of "RIFF" and
    // the size itself.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// Samples that differ from byte to byte, so that an offset error shows.
QByteArray samples(int bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 7 + 3) & 0xFF);
    return out;
}

// A plain 8-bit mono file of the given length; 8 frames make a millisecond.
QByteArray wav8k(int milliseconds, int rate = 8000)
{
    // 0x80 is the middle of the unsigned 8-bit range, so the sound is silent. The frame count
    // rounds down: 10 ms at 11025 Hz is 110250 / 1000 = 110 frames. Tests pass another rate to
    // tell one sound from another.
    return riff(chunk("fmt ", fmtBody(1, 1, rate, 8)) + chunk("data", QByteArray(milliseconds * rate / 1000, '\x80')));
}

// Stands in for the audio device: records what it is given and ends each
// sound after endAfterMs, or never when that is negative.
class FakeOutput : public SoundOutput {
public:
    // Only a reference to the clock is kept, so the clock must outlive the output. The tests
    // declare the clock before the player that owns the output, and so destroy it after.
    explicit FakeOutput(Clock &clock)
        : m_clock(clock)
    {
    }

    bool start(const WavFile &sound) override
    {
        // As the device would, a new sound cuts off one still playing.
        stop();
        // Recorded before the refusal below, so a sound that the device turns down still counts as
        // offered. The call to stop() has already left the output inactive in that case.
        started.push_back(sound);
        if (!accepts)
            return false;
        m_active = true;
        // Tells this sound's end from that of an older one. If sound 1 is cut off by sound 2, an
        // end still due for sound 1 finds 1 != 2 and must not end sound 2.
        const int number = ++m_number;
        if (endAfterMs >= 0) {
            m_end = m_clock.callAt(m_clock.nowMs() + endAfterMs, this, [this, number] {
                if (m_active && number == m_number) {
                    // Cleared before the signal goes out, so that a receiver asking isActive() is
                    // told that the sound is over.
                    m_active = false;
                    emit finished();
                }
            });
        }
        return true;
    }

    // Counts a cut only while a sound plays, so stopping an idle output leaves cutOff as it was.
    // It does not emit finished(), which here stands for a sound that ran to its own end.
    void stop() override
    {
        if (m_active)
            ++cutOff;
        m_active = false;
    }

    bool isActive() const override { return m_active; }
    bool hasDevice() override { return device; }

    // Copies of the sounds in the order they were offered, refused ones included.
    std::vector<WavFile> started;
    int cutOff { 0 }; // sounds stopped while still playing
    // Read when a sound starts, so a change affects the next sound and not the one playing. With 0
    // the end falls due at the very time of the start.
    int endAfterMs { -1 };
    bool accepts { true }; // false: behaves as if there were no device
    // Answers hasDevice() alone; start() looks at accepts instead.
    bool device { true };

private:
    Clock &m_clock;
    std::unique_ptr<Clock::Alarm> m_end;
    bool m_active { false };
    int m_number { 0 };
};

} // namespace

// The WAVE reader and the sound effect player, run without any audio device:
// the player's device is a stand-in unless a test says otherwise.
class TestSound : public QObject {
    Q_OBJECT

private slots:
    void init();

    // Qt Test pairs a slot ending in _data with the test of the same name: the first fills a
    // table, and the second runs once for each row of it.
    void parse_data();
    void parse();
    void parseSurvivesDamagedBytes();
    void loadRefusesWhatIsNoFile_data();
    void loadRefusesWhatIsNoFile();
    void loadTakesColonPathsFromDisk();
    void builtInChimeIsAPlayableSound();

    void unplayableFilePlaysTheDefault_data();
    void unplayableFilePlaysTheDefault();
    void withoutDefaultUnplayableFileIsSilent();
    void syncWaitsForTheEnd();
    void syncReturnsAtOnceWhenNothingPlays();
    void syncIsBoundedByTheSoundsLength();
    void asyncReturnsAtOnceAndIsStoppedAtItsLimit();
    void newSoundCutsOffTheOld_data();
    void newSoundCutsOffTheOld();
    void laterPlayEndsAWaitingSync();
    void skipKeyPressedDuringASyncWaitEndsIt_data();
    void skipKeyPressedDuringASyncWaitEndsIt();
    void stopSilencesAndEndsAWaitingSync();
    void everyWaveEncodingPlaysAtItsLength_data();
    void everyWaveEncodingPlaysAtItsLength();
    void tooLargeFileIsSaidToBe();
    void soundIsDecodedOnceUntilItsFileChanges();
    void availabilityFollowsTheDevice();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSound::init()
{
    // Qt Test calls init() before each test function and each data row. Replacing the pointer
    // deletes the previous folder with its files, so no row sees what another one wrote.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestSound::writeFile(const QString &name, const QByteArray &bytes)
{
    // Joined by hand: QDir::filePath() would take a name beginning with ':'
    // for a resource path and return it alone.
    const QString path = m_dir->path() + QLatin1Char('/') + name;
    QFile file(path);
    // QVERIFY returns without a value when it fails, which a function returning a path cannot do,
    // so a failure here ends the program. Opening for writing also empties an existing file, so a
    // second call with the same name replaces the content.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

void TestSound::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QByteArray>("pcm");

    const int ok = int(WavFile::Error::None);
    const QByteArray fmt8 = chunk("fmt ", fmtBody(1, 1, 8000, 8));
    const QByteArray fmt16s = chunk("fmt ", fmtBody(1, 2, 44100, 16));

    // 80 bytes at one byte per frame are 80 frames, and 80 frames at 8000 Hz last 10 ms.
    QTest::newRow("8-bit mono") << riff(fmt8 + chunk("data", samples(80))) << ok << 1 << 8 << 8000 << qint64(10)
                                << samples(80);
    QTest::newRow("16-bit stereo") << riff(fmt16s + chunk("data", samples(441 * 4))) << ok << 2 << 16 << 44100
                                   << qint64(10) << samples(441 * 4);
    // Two bytes are a single stereo frame of about 0.09 ms. The length is expected as 1, so a
    // sound with samples never counts as lasting no time.
    QTest::newRow("8-bit stereo, length rounded up")
        << riff(chunk("fmt ", fmtBody(1, 2, 11025, 8)) + chunk("data", samples(2))) << ok << 2 << 8 << 11025
        << qint64(1) << samples(2);
    // The 7-byte "LIST" body is followed by a padding byte. A reader that skips only the declared
    // 7 bytes would look for "data" one byte too early and miss it. The 22 frames at 22050 Hz last
    // just under 1 ms.
    QTest::newRow("16-bit mono after an odd-sized chunk")
        << riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("LIST", "INFOabc") + chunk("data", samples(44))) << ok
        << 1 << 16 << 22050 << qint64(1) << samples(44);
    QTest::newRow("extensible PCM") << riff(
        chunk("fmt ", extensibleFmtBody(2, 48000, 16, 1)) + chunk("data", samples(192)))
                                    << ok << 2 << 16 << 48000 << qint64(1) << samples(192);
    // The samples come before the format that describes them, so the parser has to keep the data
    // until the remaining chunks are read.
    QTest::newRow("format after data") << riff(chunk("data", samples(16)) + fmt8) << ok << 1 << 8 << 8000 << qint64(2)
                                       << samples(16);
    // An empty data chunk is a valid sound of length 0, unlike a file with no data chunk, which
    // the "no data" row below expects to be refused.
    QTest::newRow("zero-length data") << riff(fmt8 + chunk("data", {})) << ok << 1 << 8 << 8000 << qint64(0)
                                      << QByteArray();
    // The chunk declares 4000 bytes but only 10 follow. At 4 bytes per frame that makes two whole
    // frames, so 8 bytes are kept and the last 2 dropped.
    QTest::newRow("data cut short keeps whole frames")
        << riff(fmt16s + chunk("data", samples(10), 4000)) << ok << 2 << 16 << 44100 << qint64(1) << samples(8);
    // The declared size is the largest that 32 bits can hold; the parser has to take the 8 bytes
    // that are really there.
    QTest::newRow("data of streaming size")
        << riff(fmt8 + chunk("data", samples(8), 0xFFFFFFFF)) << ok << 1 << 8 << 8000 << qint64(1) << samples(8);

    // Other encodings arrive decoded to 16 bits: silence, full scale up and
    // down, and half scale.
    const QByteArray decoded = le16(0) + le16(32767) + le16(quint16(-32767)) + le16(16384);
    const QByteArray floats = QByteArray::fromHex("00000000"
                                                  "0000803f"
                                                  "000080bf"
                                                  "0000003f");
    // The scale is the same both ways, so full scale down is -32767 and not -32768. Half of 32767
    // is 16383.5, expected as 16384. Four samples at 8000 Hz last 0.5 ms, rounded up to 1.
    QTest::newRow("float") << riff(chunk("fmt ", fmtBody(3, 1, 8000, 32)) + chunk("data", floats)) << ok << 1 << 16
                           << 8000 << qint64(1) << decoded;
    QTest::newRow("extensible float") << riff(chunk("fmt ", extensibleFmtBody(1, 8000, 32, 3)) + chunk("data", floats))
                                      << ok << 1 << 16 << 8000 << qint64(1) << decoded;
    // Three bytes make one sample, so the 12 bytes hold four. They come out as 16-bit samples, and
    // bits and pcm describe the decoded sound rather than the file.
    QTest::newRow("24-bit") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 24))
        + chunk("data",
            QByteArray::fromHex("000000"
                                "ffff7f"
                                "000080"
                                "000040")))
                            << ok << 1 << 16 << 8000 << qint64(1) << decoded;

    // The zeros and the empty array only fill the columns: parse() returns before fetching them
    // when no sound came back.
    const auto refused = [](const char *name, const QByteArray &bytes, WavFile::Error error) {
        QTest::newRow(name) << bytes << int(error) << 0 << 0 << 0 << qint64(0) << QByteArray();
    };
    refused("empty", {}, WavFile::Error::NotWave);
    refused("garbage", "this is no sound at all, only text", WavFile::Error::NotWave);
    refused("RIFF of another kind", "RIFF" + le32(4) + "AVI " + fmt8, WavFile::Error::NotWave);
    refused("header alone, cut short", "RIFF" + le32(100), WavFile::Error::NotWave);
    // The header is complete, so the file does count as WAVE and fails only at the next step, for
    // want of a format.
    refused("no chunks", riff({}), WavFile::Error::NoFormat);
    refused(
        "format chunk cut short", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8).left(10), 16)), WavFile::Error::NoFormat);
    // The junk body starts at byte 20. Added in 32 bits, 20 + 0xFFFFFFF0 wraps round to 4 and
    // would send a reader backwards. The chunk is expected to swallow the rest instead, so the
    // good format behind it is not found.
    refused("huge chunk hides the rest", riff(chunk("junk", "xx", 0xFFFFFFF0) + fmt8 + chunk("data", samples(8))),
        WavFile::Error::NoFormat);
    refused("no data", riff(fmt8), WavFile::Error::NoData);
    // The plain 16-byte body gives a frame size of 1 * 4 / 8 = 0. A Microsoft ADPCM file,
    // ms-adpcm.wav, is expected to play in everyWaveEncodingPlaysAtItsLength().
    refused("compressed ADPCM", riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + chunk("data", samples(8))),
        WavFile::Error::UnsupportedFormat);
    // 24 bytes end exactly where subFormat would begin (16 + 2 + 2 + 4), so the tag promises an
    // encoding that is never named.
    refused("extensible cut short",
        riff(chunk("fmt ", extensibleFmtBody(1, 8000, 16, 1).left(24)) + chunk("data", samples(8))),
        WavFile::Error::UnsupportedFormat);
    // Nine bytes are three whole frames, so that the channel count is the only reason to refuse
    // the file.
    refused("three channels", riff(chunk("fmt ", fmtBody(1, 3, 8000, 8)) + chunk("data", samples(9))),
        WavFile::Error::UnsupportedFormat);
    // A rate of zero, like the zero channels in the next row, would leave a length or frame count
    // to be divided by zero.
    refused("zero rate", riff(chunk("fmt ", fmtBody(1, 1, 0, 8)) + chunk("data", samples(8))),
        WavFile::Error::UnsupportedFormat);
    refused("no channels", riff(chunk("fmt ", fmtBody(1, 0, 8000, 8)) + chunk("data", samples(8))),
        WavFile::Error::UnsupportedFormat);
}

void TestSound::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);

    // Starts at something other than None, so that a successful parse has to set it.
    WavFile::Error reason = WavFile::Error::NoData;
    const std::optional<WavFile> wav = WavFile::parse(bytes, &reason);
    QCOMPARE(int(reason), error);
    QCOMPARE(wav.has_value(), error == int(WavFile::Error::None));
    if (!wav)
        return;
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(qint64, durationMs);
    QFETCH(QByteArray, pcm);
    QCOMPARE(wav->channels(), channels);
    QCOMPARE(wav->bitsPerSample(), bits);
    QCOMPARE(wav->sampleRate(), rate);
    QCOMPARE(wav->durationMs(), durationMs);
    // The fixtures' 16-bit samples are little-endian, as on the machines
    // that the tests run on.
    QCOMPARE(wav->pcm(), pcm);
    QCOMPARE(wav->frameCount(), qint64(pcm.size() / wav->bytesPerFrame()));
}

void TestSound::parseSurvivesDamagedBytes()
{
    const QByteArray valid = riff(
        chunk("fmt ", extensibleFmtBody(2, 22050, 16, 1)) + chunk("LIST", "INFOabc") + chunk("data", samples(64)));
    // A failed check returns from this lambda only, not from the test, which is why the random
    // loop asks currentTestFailed() afterwards.
    const auto check = [](const QByteArray &bytes) {
        const std::optional<WavFile> wav = WavFile::parse(bytes);
        if (wav) {
            QVERIFY(wav->pcm().size() <= bytes.size());
            QCOMPARE(wav->pcm().size() % wav->bytesPerFrame(), 0);
            QVERIFY(wav->durationMs() >= 0);
        }
    };
    // Cuts the file at every length from nothing to the whole, so each field is broken off at each
    // of its bytes.
    for (int length = 0; length <= valid.size(); ++length)
        check(valid.left(length));
    // Random damage anywhere, sizes included; a fixed seed keeps a failure
    // reproducible.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = valid;
        // bounded(6) gives 0 to 5, so 1 to 6 bytes are overwritten. Each round starts from the
        // valid file again, so damage does not add up and most of the structure stays in place for
        // the parser to follow.
        const int flips = 1 + random.bounded(6);
        for (int i = 0; i < flips; ++i)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        check(bytes);
        if (QTest::currentTestFailed())
            qFatal("a damaged file broke the parser: %s", bytes.toHex().constData());
    }
}

void TestSound::loadRefusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    // No branch of the test handles this kind, which leaves the path empty.
    QTest::newRow("empty path") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("resource path") << "resource";
}

void TestSound::loadRefusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == "missing") {
        path = m_dir->filePath("nothing.wav");
    } else if (kind == "folder") {
        path = m_dir->filePath("folder.wav");
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "pipe") {
        // Opening a pipe with no writer would block for ever.
        path = m_dir->filePath("pipe.wav");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "resource") {
        // builtInChimeIsAPlayableSound() checks that this resource exists, so a refusal here is
        // about the kind of path and not about a missing file.
        path = ":/assets/chime.wav";
    }
    WavFile::Error error = WavFile::Error::None;
    QVERIFY(!WavFile::load(path, &error));
    QCOMPARE(int(error), int(WavFile::Error::Unreadable));
}

void TestSound::everyWaveEncodingPlaysAtItsLength_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    // Block-coded encodings fill their last block, so a sound may run a
    // few tens of milliseconds past the 250 it was made with.
    QTest::addColumn<int>("maxDurationMs");

    // Unless a row says otherwise the sound is mono and may last 251 ms, which leaves one
    // millisecond for rounding up.
    const auto row = [](const char *name, const char *file, int channels = 1, int maxMs = 251) {
        QTest::newRow(name) << QString::fromLatin1(file) << channels << maxMs;
    };
    row("8-bit PCM", "pcm8.wav");
    row("16-bit PCM, stereo", "pcm16-stereo.wav", 2);
    row("24-bit PCM", "pcm24.wav");
    row("32-bit PCM", "pcm32.wav");
    row("32-bit float", "float32.wav");
    row("64-bit float, stereo", "float64-stereo.wav", 2);
    row("µ-law", "mulaw.wav");
    row("A-law", "alaw.wav");
    row("IMA ADPCM", "ima-adpcm.wav", 1, 300);
    row("Microsoft ADPCM", "ms-adpcm.wav", 1, 300);
}

// Files written by a common tool in each WAVE encoding (tests/data/wave, a
// 250 ms sine at half scale) play as themselves, not as the default chime,
// at their own length.
void TestSound::everyWaveEncodingPlaysAtItsLength()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(int, maxDurationMs);
    const QString path = QStringLiteral(VELDRANA_TEST_DATA "/wave/") + file;
    // Without this check a missing data file would show up only as the default sound being played.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    // The player takes over the output, so this plain pointer is good only while the player lives.
    FakeOutput *fake = output.get();
    fake->endAfterMs = 0;
    // The default lasts 7 ms, so if it were played in place of the file, the check for at least
    // 250 ms would fail.
    QtSoundPlayer player(WavFile::parse(wav8k(7)), std::move(output), clock);
    player.play(path, SoundMode::Sync);
    QCOMPARE(fake->started.size(), std::size_t(1));
    const WavFile &played = fake->started.front();
    QCOMPARE(played.channels(), channels);
    QCOMPARE(played.sampleRate(), 8000);
    QVERIFY2(played.durationMs() >= 250 && played.durationMs() <= maxDurationMs,
        qPrintable(QString::number(played.durationMs())));
    // The sine itself, at half scale, and not silence or noise at full.
    int peak = 0;
    // 8-bit samples are unsigned around 128 and are brought to the 16-bit scale before comparing:
    // a byte of 192 gives (192 - 128) * 256 = 16384.
    if (played.bitsPerSample() == 8) {
        for (char byte : played.pcm())
            peak = std::max(peak, std::abs((int(quint8(byte)) - 128) * 256));
    } else {
        const auto *pcm = reinterpret_cast<const qint16 *>(played.pcm().constData());
        for (qint64 i = 0; i < played.pcm().size() / 2; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
    }
    // Half scale is about 16384. Silence would give 0 and a full-scale signal about 32767, both
    // well outside these bounds.
    QVERIFY2(peak > 12000 && peak < 20000, qPrintable(QString::number(peak)));
}

void TestSound::tooLargeFileIsSaidToBe()
{
    const QString path = m_dir->filePath(QStringLiteral("long.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sparse: the size is what counts, not what is written.
    QVERIFY(file.write(wav8k(10)) > 0);
    // One byte over the limit is the smallest size to be refused. The header still describes a
    // valid 10 ms sound, so only the size can be the reason.
    QVERIFY(file.resize(WavFile::MaxFileBytes + 1));
    file.close();
    WavFile::Error error = WavFile::Error::None;
    QVERIFY(!WavFile::load(path, &error));
    QCOMPARE(int(error), int(WavFile::Error::TooLarge));
    QVERIFY2(WavFile::errorText(error).contains(QStringLiteral("too large")), qPrintable(WavFile::errorText(error)));
}

void TestSound::soundIsDecodedOnceUntilItsFileChanges()
{
    const QString path = m_dir->filePath(QStringLiteral("chime.wav"));
    writeFile("chime.wav", wav8k(5));
    SoundCache cache;
    const std::optional<WavFile> first = cache.load(path);
    const std::optional<WavFile> second = cache.load(path);
    QVERIFY(first && second);
    // The same samples, not a second decoding of the file.
    QCOMPARE(second->pcm().constData(), first->pcm().constData());

    writeFile("chime.wav", wav8k(9));
    QFile file(path);
    // Opened for reading and writing because WriteOnly alone would empty the file just written;
    // setFileTime() needs an open file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Two writes in quick succession can carry the same modification time. Moving it a minute
    // ahead makes the change plain to a cache that compares times.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const std::optional<WavFile> changed = cache.load(path);
    QVERIFY(changed);
    QCOMPARE(changed->durationMs(), qint64(9));
    QVERIFY(!cache.load(m_dir->filePath(QStringLiteral("missing.wav"))));
}

void TestSound::availabilityFollowsTheDevice()
{
    for (const bool device : { true, false }) {
        VirtualClock clock;
        auto output = std::make_unique<FakeOutput>(clock);
        output->device = device;
        const QtSoundPlayer player(std::nullopt, std::move(output), clock);
        QCOMPARE(player.available(), device);
    }
}

void TestSound::loadTakesColonPathsFromDisk()
{
    writeFile(":chime.wav", wav8k(5));
    const QString previous = QDir::currentPath();
    // The path loaded below is relative, so it is looked up in the current folder, which has to be
    // the temporary one.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const std::optional<WavFile> wav = WavFile::load(":chime.wav");
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // process in a folder that is about to be deleted.
    QDir::setCurrent(previous);
    QVERIFY(wav);
    QCOMPARE(wav->durationMs(), qint64(5));
}

void TestSound::builtInChimeIsAPlayableSound()
{
    QVERIFY2(QFile::exists(":/assets/chime.wav"), "the chime is not built into this library");
    const std::optional<WavFile> chime = QtSoundPlayer::builtInChime();
    QVERIFY(chime);
    QVERIFY(chime->frameCount() > 0);
    // A chime, not a piece of music: a Sync play of it holds the reader briefly.
    QVERIFY(chime->durationMs() < 3000);
}

void TestSound::unplayableFilePlaysTheDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("playsDefault");

    QTest::newRow("readable file plays itself") << "ok.wav" << wav8k(10) << false;
    // An empty name tells the test to use the path of a file it never writes.
    QTest::newRow("missing file") << "" << QByteArray() << true;
    QTest::newRow("garbage") << "garbage.wav" << QByteArray("MZ\x90\0garbage") << true;
    QTest::newRow("compressed") << "adpcm.wav"
                                << riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + chunk("data", samples(8))) << true;
    // 20 bytes hold the 12-byte header and the 8-byte start of the format chunk, and nothing of
    // the format itself.
    QTest::newRow("truncated header") << "cut.wav" << wav8k(10).left(20) << true;
}

void TestSound::unplayableFilePlaysTheDefault()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, playsDefault);

    const QString path = name.isEmpty() ? m_dir->filePath("missing.wav") : writeFile(name, content);
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    fake->endAfterMs = 0;
    // The default is told apart from the file by its rate.
    QtSoundPlayer player(WavFile::parse(wav8k(10, 11025)), std::move(output), clock);

    player.play(path, SoundMode::Sync);
    QCOMPARE(fake->started.size(), size_t(1));
    QCOMPARE(fake->started[0].sampleRate(), playsDefault ? 11025 : 8000);
}

void TestSound::withoutDefaultUnplayableFileIsSilent()
{
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    player.play(m_dir->filePath("missing.wav"), SoundMode::Sync);
    // This file parses without error but has no samples, so it must be as silent as the missing
    // one: neither may reach the output.
    player.play(
        writeFile("empty.wav", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", {}))), SoundMode::Sync);
    QVERIFY(fake->started.empty());
    QVERIFY(!player.isPlaying());
}

void TestSound::syncWaitsForTheEnd()
{
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    fake->endAfterMs = 30;
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    const qint64 start = clock.nowMs();
    player.play(writeFile("a.wav", wav8k(30)), SoundMode::Sync);
    QVERIFY2((clock.nowMs() - start) >= 30, qPrintable(QString::number((clock.nowMs() - start))));
    // The device reported the end itself; the player cut nothing off.
    QCOMPARE(fake->cutOff, 0);
    QVERIFY(!player.isPlaying());
}

void TestSound::syncReturnsAtOnceWhenNothingPlays()
{
    // No device, or one that refuses the format: a long sound is not waited for.
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    // The output records the sound and then refuses it, so one start is expected although nothing
    // plays.
    fake->accepts = false;
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    const qint64 start = clock.nowMs();
    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Sync);
    QVERIFY2((clock.nowMs() - start) < 500, qPrintable(QString::number((clock.nowMs() - start))));
    QCOMPARE(fake->started.size(), size_t(1));
    QVERIFY(!player.isPlaying());
}

void TestSound::syncIsBoundedByTheSoundsLength()
{
    // A device that reports playing for ever.
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    const qint64 start = clock.nowMs();
    player.play(writeFile("a.wav", wav8k(20)), SoundMode::Sync);
    const qint64 elapsed = (clock.nowMs() - start);
    // The fake never reports an end, so the wait can finish only through the player's own limit,
    // the sound's 20 ms plus the margin. The player then stops the output, which is the one cut
    // counted below.
    QVERIFY2(elapsed >= 20 + QtSoundPlayer::EndMarginMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    QCOMPARE(fake->cutOff, 1);
    QVERIFY(!player.isPlaying());
}

void TestSound::asyncReturnsAtOnceAndIsStoppedAtItsLimit()
{
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    const qint64 start = clock.nowMs();
    player.play(writeFile("a.wav", wav8k(200)), SoundMode::Async);
    // Less than the sound's 200 ms, so play() cannot have waited for its end.
    QVERIFY2((clock.nowMs() - start) < 150, qPrintable(QString::number((clock.nowMs() - start))));
    QVERIFY(player.isPlaying());
    // The device never reports the end, so the player stops the sound once
    // its length and the margin have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY((clock.nowMs() - start) >= 200 + QtSoundPlayer::EndMarginMs);
    QCOMPARE(fake->cutOff, 1);
}

void TestSound::newSoundCutsOffTheOld_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("secondPlays");

    QTest::newRow("by another sound") << wav8k(10) << true;
    QTest::newRow("by the default, for a broken file") << QByteArray("broken") << true;
    // A sound without samples still silences the old one but is not handed to the output, so
    // started stays at 1.
    QTest::newRow("by a sound with no samples")
        << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", {})) << false;
}

void TestSound::newSoundCutsOffTheOld()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, secondPlays);

    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(WavFile::parse(wav8k(10, 11025)), std::move(output), clock);

    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Async);
    QVERIFY(player.isPlaying());
    // Set only after the first sound has started, so that one would never end by itself and has to
    // be cut off, while the second ends after 10 ms and lets its Sync play return.
    fake->endAfterMs = 10;
    player.play(writeFile("second.wav", second), SoundMode::Sync);
    QCOMPARE(fake->cutOff, 1);
    QCOMPARE(fake->started.size(), size_t(secondPlays ? 2 : 1));
    QVERIFY(!player.isPlaying());
}

void TestSound::laterPlayEndsAWaitingSync()
{
    // A sound played while a Sync one is waiting (from a timer, say) cuts
    // it off; the waiting play returns and leaves the new sound playing.
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(std::nullopt, std::move(output), clock);
    const QString later = writeFile("later.wav", wav8k(2000, 11025));
    // Set before the Sync play, which does not return until its wait is over; the later play
    // therefore runs inside that wait. The returned alarm is kept for the whole test.
    const auto laterPlay = clock.callAt(20, &player, [&] { player.play(later, SoundMode::Async); });

    const qint64 start = clock.nowMs();
    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Sync);
    QVERIFY2((clock.nowMs() - start) < 1500, qPrintable(QString::number((clock.nowMs() - start))));
    QCOMPARE(fake->started.size(), size_t(2));
    QCOMPARE(fake->cutOff, 1);
    // The fake never reports the end of the later sound, and its own limit of more than 2000 ms
    // has not come yet.
    QVERIFY(player.isPlaying());
}

void TestSound::skipKeyPressedDuringASyncWaitEndsIt_data()
{
    // When the key is down, as pairs of milliseconds from the start of a
    // 2-second sound (down, up), and when the key ends the wait (-1: it
    // does not).
    QTest::addColumn<QList<int>>("down");
    QTest::addColumn<int>("endsAt");

    QTest::newRow("never pressed") << QList<int> {} << -1;
    QTest::newRow("pressed during the wait") << QList<int> { 500, 5000 } << 500;
    // A key that is already down when the wait begins does not end it. As the next row shows, it
    // must be let go and pressed again: down from 0 to 300, then from 800, ends the wait at 800.
    QTest::newRow("held from before the wait") << QList<int> { 0, 5000 } << -1;
    QTest::newRow("held before, let go, pressed again") << QList<int> { 0, 300, 800, 5000 } << 800;
}

void TestSound::skipKeyPressedDuringASyncWaitEndsIt()
{
    QFETCH(QList<int>, down);
    QFETCH(int, endsAt);

    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    fake->endAfterMs = 2000;
    QtSoundPlayer player(std::nullopt, std::move(output), clock);
    const qint64 start = clock.nowMs();
    // The player asks this during its wait. Each pair includes its first millisecond and excludes
    // its last: with 500 and 5000 the key is up at 499, down at 500 and up again at 5000. An empty
    // list means that it is never down.
    player.setSkipKey([&] {
        const qint64 at = clock.nowMs() - start;
        for (qsizetype i = 0; i + 1 < down.size(); i += 2)
            if (at >= down[i] && at < down[i + 1])
                return true;
        return false;
    });

    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Sync);
    const qint64 elapsed = clock.nowMs() - start;
    if (endsAt < 0) {
        QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
        return;
    }
    // The key is looked at only at intervals, so a press may be noticed a little late; two
    // intervals are allowed for.
    QVERIFY2(elapsed >= endsAt && elapsed <= endsAt + 2 * QtSoundPlayer::SkipKeyPollMs,
        qPrintable(QString::number(elapsed)));
    // The sound plays on, as one that does not wait, to its end.
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY(clock.nowMs() - start >= 2000);
    // The skip ends only the waiting. The sound runs its 2000 ms, and its end comes from the
    // output, not from a stop.
    QCOMPARE(fake->cutOff, 0);
}

void TestSound::stopSilencesAndEndsAWaitingSync()
{
    VirtualClock clock;
    auto output = std::make_unique<FakeOutput>(clock);
    FakeOutput *fake = output.get();
    QtSoundPlayer player(std::nullopt, std::move(output), clock);

    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Async);
    QVERIFY(player.isPlaying());
    player.stop();
    QVERIFY(!player.isPlaying());
    QCOMPARE(fake->cutOff, 1);

    // A stop while a Sync sound waits (the window closed during it).
    const auto stopLater = clock.callAt(clock.nowMs() + 100, &player, [&] { player.stop(); });
    const qint64 start = clock.nowMs();
    player.play(writeFile("long.wav", wav8k(2000)), SoundMode::Sync);
    QVERIFY2(clock.nowMs() - start < 500, qPrintable(QString::number(clock.nowMs() - start)));
    QVERIFY(!player.isPlaying());
    // One cut from the stop of the Async sound above and one from this stop.
    QCOMPARE(fake->cutOff, 2);
}

// Runs the tests under a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
