#include "media/qtsoundplayer.h"

#include "media/audiomodule.h"
#include "os/programfolder.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>

namespace {

// The audio device, reached through the audio module, which is loaded at
// the first sound (see media/audiomodule.h). Where the module cannot be
// found or loaded, nothing plays, and the program says so once.
class ModuleOutput : public SoundOutput {
public:
    ~ModuleOutput() override
    {
        if (m_functions && m_output)
            m_functions->destroy(m_output);
    }

    bool start(const WavFile &sound) override
    {
        if (!load())
            return false;
        const QByteArray &pcm = sound.pcm();
        return m_functions->start(m_output, pcm.constData(), static_cast<std::size_t>(pcm.size()), sound.sampleRate(),
                   sound.channels(), sound.bitsPerSample(), sound.durationMs())
            != 0;
    }

    void stop() override
    {
        if (m_output)
            m_functions->stop(m_output);
    }

    bool isActive() const override { return m_output && m_functions->isActive(m_output) != 0; }

    // Loading the module is what a first sound would do anyway; the device
    // list is asked afresh, as a device may come or go while the program runs.
    bool hasDevice() override { return load() && m_functions->hasDevice(m_output) != 0; }

private:
    static void onFinished(void *context) { emit static_cast<ModuleOutput *>(context)->finished(); }

    bool load()
    {
        if (m_output)
            return true;
        if (m_failed)
            return false;
        m_failed = true;
        // Beside the program, or, for the test programs of a build tree,
        // beside the reader in the app folder next to theirs.
        const ProgramFolder programFolder = runningProgramFolder();
        if (!programFolder.isUsable()) {
            std::fprintf(stderr, "veldrana: no sound: %s\n", qPrintable(programFolder.problem));
            return false;
        }
        const QString &folder = programFolder.path;
        // The reason given is the one for the reader's own folder: the
        // build tree's fallback means nothing to someone who copied the
        // reader elsewhere.
        QString besideProgram;
        for (const QString &candidate : { folder, folder + QStringLiteral("/../app") }) {
            m_library.setFileName(candidate + QLatin1Char('/') + QLatin1String(kVeldranaAudioModule));
            if (!m_library.load()) {
                if (besideProgram.isEmpty())
                    besideProgram = m_library.errorString();
                continue;
            }
            using Entry = const VeldranaAudioFunctions *(*)();
            const auto entry = reinterpret_cast<Entry>(m_library.resolve("veldrana_audio_functions"));
            m_functions = entry ? entry() : nullptr;
            if (m_functions) {
                m_output = m_functions->create(&ModuleOutput::onFinished, this);
                m_failed = m_output == nullptr;
                return !m_failed;
            }
        }
        std::fprintf(stderr,
            "veldrana: no sound: the audio module %s.so, which must lie beside the reader in %s, could not be "
            "loaded (%s)\n",
            kVeldranaAudioModule, qPrintable(folder), qPrintable(besideProgram));
        return false;
    }

    QLibrary m_library;
    const VeldranaAudioFunctions *m_functions { nullptr };
    void *m_output { nullptr };
    bool m_failed { false };
};

} // namespace

QtSoundPlayer::QtSoundPlayer(
    std::optional<WavFile> defaultSound, std::unique_ptr<SoundOutput> output, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_defaultSound(std::move(defaultSound))
    , m_output(output ? std::move(output) : makeDeviceOutput())
    , m_clock(clock)
{
}

QtSoundPlayer::~QtSoundPlayer()
{
    m_output->stop();
}

void QtSoundPlayer::play(const QString &path, SoundMode mode)
{
    const quint64 playNumber = ++m_playNumber;
    // A Sync play that is still waiting belongs to the sound cut off here;
    // it returns once this play is done.
    if (m_waitLoop)
        m_waitLoop->quit();

    std::optional<WavFile> sound = m_cache.load(path);
    if (!sound)
        sound = m_defaultSound;

    m_limit.reset();
    m_output->stop();
    if (!sound || sound->frameCount() == 0 || !m_output->start(*sound))
        return;
    m_startedAt = m_clock.nowMs();
    const qint64 limitMs = sound->durationMs() + EndMarginMs;
    if (mode == SoundMode::Sync && waitForEnd(playNumber, limitMs))
        return;
    stopAtLimit(limitMs);
}

void QtSoundPlayer::stopAtLimit(qint64 limitMs)
{
    m_limit = m_clock.callAt(m_startedAt + limitMs, this, [this] { m_output->stop(); });
}

void QtSoundPlayer::stop()
{
    // Counted as a play, so that a Sync play still waiting returns.
    ++m_playNumber;
    if (m_waitLoop)
        m_waitLoop->quit();
    m_limit.reset();
    m_output->stop();
}

bool QtSoundPlayer::isPlaying() const
{
    return m_output->isActive();
}

bool QtSoundPlayer::available() const
{
    return m_output->hasDevice();
}

bool QtSoundPlayer::waitForEnd(quint64 playNumber, qint64 limitMs)
{
    // The output tells the sound's end through this thread's event loop, so
    // the wait runs one; user input is held back until the sound is over.
    QEventLoop loop;
    const qint64 endAt = m_startedAt + limitMs;
    bool skipped = false;
    const auto over
        = [&] { return skipped || m_playNumber != playNumber || !m_output->isActive() || m_clock.nowMs() >= endAt; };
    const auto check = [&] {
        if (over())
            loop.quit();
    };
    const std::unique_ptr<Clock::Alarm> limit = m_clock.callAt(endAt, &loop, check);
    connect(m_output.get(), &SoundOutput::finished, &loop, check);

    // The key must be let go first when it was held as the wait began.
    bool keyWasUp = !m_skipKeyHeld || !m_skipKeyHeld();
    // The alarm that rings is kept until the next one has rung, not
    // destroyed from its own call.
    std::unique_ptr<Clock::Alarm> keyPoll;
    std::unique_ptr<Clock::Alarm> ringing;
    std::function<void()> pollKey = [&] {
        const bool held = m_skipKeyHeld();
        skipped = held && keyWasUp;
        keyWasUp = keyWasUp || !held;
        check();
        ringing = std::move(keyPoll);
        if (!over())
            keyPoll = m_clock.callAt(m_clock.nowMs() + SkipKeyPollMs, &loop, pollKey);
    };
    if (m_skipKeyHeld)
        keyPoll = m_clock.callAt(m_clock.nowMs() + SkipKeyPollMs, &loop, pollKey);

    check();
    if (!over()) {
        QEventLoop *outer = m_waitLoop;
        m_waitLoop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitLoop = outer;
    }
    if (skipped && m_playNumber == playNumber && m_output->isActive())
        return false;
    // A device that never reported the end is stopped at the limit; after
    // a later play the output is that play's, and is left alone.
    if (m_playNumber == playNumber && m_output->isActive())
        m_output->stop();
    return true;
}

std::optional<WavFile> QtSoundPlayer::builtInChime()
{
    QFile file(QStringLiteral(":/assets/chime.wav"));
    return WavFile::read(file);
}

std::unique_ptr<SoundOutput> QtSoundPlayer::makeDeviceOutput()
{
    return std::make_unique<ModuleOutput>();
}
