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
class AudioSinkOutput : public SoundOutput {
public:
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

        m_sink = new QAudioSink(device, format, this);
        auto *buffer = new QBuffer(m_sink);
        buffer->setData(sound.pcm());
        buffer->open(QIODevice::ReadOnly);
        m_durationMs = sound.durationMs();
        m_clock.start();
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) { onStateChanged(state); });
        m_sink->start(buffer);
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            release();
            return false;
        }
        return true;
    }

    void stop() override { release(); }

    bool isActive() const override { return m_sink != nullptr; }

private:
    void onStateChanged(QAudio::State state)
    {
        if (state == QAudio::IdleState) {
            // The sink is idle once the last sample has left the buffer,
            // which is before it has been heard; the rest of the sound's
            // length is waited out so that a sound that follows does not
            // cut off its tail.
            m_drain.start(timerInterval(m_durationMs - m_clock.elapsed()));
        } else if (state == QAudio::StoppedState) {
            finish();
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
        // The sink may be inside its own signal here, so it is deleted
        // later; disconnecting first keeps its last state change from
        // reaching this output.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }

    QAudioSink *m_sink { nullptr };
    QTimer m_drain;
    QElapsedTimer m_clock;
    qint64 m_durationMs { 0 };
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
