#include "platform/qtsoundplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <algorithm>
#include <climits>

namespace {

int timerInterval(qint64 milliseconds)
{
    return static_cast<int>(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

// Plays the parsed samples through QAudioSink, which pulls them from a
// buffer. QSoundEffect is not used: it loads on its own schedule and, with
// no device, may report that it is playing for ever.
//
// The end of a sound is not taken from the sink: with PulseAudio in Qt 6.4
// it may never turn idle, and where it does, idle means that the last
// sample has left for the device, not that it has been heard. The sound is
// over once its own length and the device's buffer have played out.
class AudioSinkOutput : public SoundOutput {
public:
    // The device's buffer is counted up to this much; a larger one would
    // stretch every Sync sound towards the player's own limit.
    static constexpr qint64 MaxLatencyMs = 100;

    AudioSinkOutput()
    {
        m_drain.setSingleShot(true);
        m_drain.setTimerType(Qt::PreciseTimer);
        connect(&m_drain, &QTimer::timeout, this, [this] { finish(); });
    }

    ~AudioSinkOutput() override { release(); }

    bool start(const WavFile &sound) override
    {
        release();
        // Asked at every sound, since a device may come or go while the
        // program runs.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(sound.sampleRate());
        format.setChannelCount(sound.channels());
        format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(sound.channels()));
        format.setSampleFormat(sound.bitsPerSample() == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return false;

        // Owned by hand rather than by parent, since release() decides
        // when it may go; the buffer goes with it.
        m_sink = new QAudioSink(device, format);
        auto *buffer = new QBuffer(m_sink);
        buffer->setData(sound.pcm());
        buffer->open(QIODevice::ReadOnly);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) { onStateChanged(state); });
        m_sink->start(buffer);
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            release();
            return false;
        }
        const qint64 latencyMs = format.durationForBytes(static_cast<qint32>(m_sink->bufferSize())) / 1000;
        m_drain.start(timerInterval(sound.durationMs() + std::clamp<qint64>(latencyMs, 0, MaxLatencyMs)));
        return true;
    }

    void stop() override { release(); }

    bool isActive() const override { return m_sink != nullptr; }

private:
    void onStateChanged(QAudio::State state)
    {
        if (state == QAudio::StoppedState) {
            // Stopped by the device (stops of our own are disconnected
            // first). The sink is released from the timer, outside its own
            // signal, so that it can be deleted at once.
            m_drain.start(0);
        }
    }

    void finish()
    {
        if (!m_sink)
            return;
        release();
        emit finished();
    }

    void release()
    {
        m_drain.stop();
        if (!m_sink)
            return;
        // Never called from inside a signal of the sink, so the sink can go
        // at once. With Qt 6.4 and PulseAudio, deleting a sink whose
        // deleteLater() was queued in a nested event loop crashes.
        // Disconnecting first keeps its last state change from reaching
        // this output.
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }

    QAudioSink *m_sink { nullptr };
    QTimer m_drain; // ends the sound once it has been heard out, or the device stopped it
};

} // namespace

QtSoundPlayer::QtSoundPlayer(std::optional<WavFile> defaultSound, std::unique_ptr<SoundOutput> output,
                             QObject *parent)
    : QObject(parent)
    , m_defaultSound(std::move(defaultSound))
    , m_output(output ? std::move(output) : makeDeviceOutput())
{
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    connect(&m_limit, &QTimer::timeout, this, [this] { m_output->stop(); });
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

    std::optional<WavFile> sound = WavFile::load(path);
    if (!sound)
        sound = m_defaultSound;

    m_limit.stop();
    m_output->stop();
    if (!sound || sound->frameCount() == 0 || !m_output->start(*sound))
        return;
    m_started.start();
    const qint64 limitMs = sound->durationMs() + EndMarginMs;
    if (mode == SoundMode::Async) {
        m_limit.start(timerInterval(limitMs));
        return;
    }
    waitForEnd(playNumber, limitMs);
}

bool QtSoundPlayer::isPlaying() const
{
    return m_output->isActive();
}

void QtSoundPlayer::waitForEnd(quint64 playNumber, qint64 limitMs)
{
    // The audio device is fed from this thread's event loop, so the wait
    // runs one; user input is held back until the sound is over.
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    const auto over = [&] {
        return m_playNumber != playNumber || !m_output->isActive() || m_started.elapsed() >= limitMs;
    };
    const auto check = [&] {
        if (over())
            loop.quit();
        else
            tick.start(timerInterval(limitMs - m_started.elapsed()));
    };
    connect(&tick, &QTimer::timeout, &loop, check);
    connect(m_output.get(), &SoundOutput::finished, &loop, check);

    check();
    if (!over()) {
        QEventLoop *outer = m_waitLoop;
        m_waitLoop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitLoop = outer;
    }
    // A device that never reported the end is stopped at the limit; after
    // a later play the output is that play's, and is left alone.
    if (m_playNumber == playNumber && m_output->isActive())
        m_output->stop();
}

std::optional<WavFile> QtSoundPlayer::builtInChime()
{
    QFile file(QStringLiteral(":/assets/chime.wav"));
    return WavFile::read(file);
}

std::unique_ptr<SoundOutput> QtSoundPlayer::makeDeviceOutput()
{
    return std::make_unique<AudioSinkOutput>();
}
