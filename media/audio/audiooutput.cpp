// The audio device output, built as a module of its own (see
// media/audiomodule.h): QAudioSink fed from a buffer of parsed samples.

#include "media/audiomodule.h"

#include <algorithm>
#include <climits>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

namespace {

int timerInterval(qint64 milliseconds)
{
    return static_cast<int>(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

// QSoundEffect is not used: it loads on its own schedule and, with no
// device, may report that it is playing for ever.
//
// The end of a sound is not taken from the sink: with PulseAudio in Qt 6.4
// it may never turn idle, and where it does, idle means that the last
// sample has left for the device, not that it has been heard. The sound is
// over once its own length and the device's buffer have played out.
class AudioSinkOutput {
public:
    // The device's buffer is counted up to this much; a larger one would
    // stretch every Sync sound towards the player's own limit.
    static constexpr qint64 MaxLatencyMs = 100;

    AudioSinkOutput(VeldranaAudioFinished finished, void *context)
        : m_finished(finished)
        , m_context(context)
    {
        m_drain.setSingleShot(true);
        m_drain.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_drain, &QTimer::timeout, &m_guard, [this] { finish(); });
    }

    ~AudioSinkOutput() { release(); }

    bool start(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample, qint64 durationMs)
    {
        release();
        // Asked at every sound, since a device may come or go while the
        // program runs.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(channels));
        format.setSampleFormat(bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return false;

        // Owned by hand rather than by parent, since release() decides
        // when it may go; the buffer goes with it.
        m_sink = new QAudioSink(device, format);
        auto *buffer = new QBuffer(m_sink);
        buffer->setData(pcm);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(m_sink, &QAudioSink::stateChanged, &m_guard, [this](QAudio::State state) {
            if (state == QAudio::StoppedState) {
                // Stopped by the device (stops of our own are disconnected
                // first). The sink is released from the timer, outside its
                // own signal, so that it can be deleted at once.
                m_drain.start(0);
            }
        });
        m_sink->start(buffer);
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            release();
            return false;
        }
        const qint64 latencyMs = format.durationForBytes(static_cast<qint32>(m_sink->bufferSize())) / 1000;
        m_drain.start(timerInterval(durationMs + std::clamp<qint64>(latencyMs, 0, MaxLatencyMs)));
        return true;
    }

    void stop() { release(); }
    bool isActive() const { return m_sink != nullptr; }

private:
    void finish()
    {
        if (!m_sink)
            return;
        release();
        if (m_finished)
            m_finished(m_context);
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
        m_sink->disconnect(&m_guard);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }

    VeldranaAudioFinished m_finished { nullptr };
    void *m_context { nullptr };
    QObject m_guard; // the context of the connections, gone with the output
    QAudioSink *m_sink { nullptr };
    QTimer m_drain; // ends the sound once it has been heard out, or the device stopped it
};

AudioSinkOutput *output(void *handle)
{
    return static_cast<AudioSinkOutput *>(handle);
}

const VeldranaAudioFunctions kFunctions {
    [](VeldranaAudioFinished finished, void *context) -> void * { return new AudioSinkOutput(finished, context); },
    [](void *handle) { delete output(handle); },
    [](void *handle, const char *pcm, std::size_t bytes, int sampleRate, int channels, int bitsPerSample,
        long long durationMs) -> int {
        const QByteArray samples(pcm, static_cast<qsizetype>(bytes));
        return output(handle)->start(samples, sampleRate, channels, bitsPerSample, durationMs) ? 1 : 0;
    },
    [](void *handle) { output(handle)->stop(); },
    [](void *handle) -> int { return output(handle)->isActive() ? 1 : 0; },
    []() -> int { return QMediaDevices::audioOutputs().isEmpty() ? 0 : 1; },
};

} // namespace

extern "C" Q_DECL_EXPORT const VeldranaAudioFunctions *veldrana_audio_functions()
{
    return &kFunctions;
}
