// The audio device output, built as a module of its own (see
// media/audiomodule.h): QAudioSink fed from a buffer of parsed samples, on a
// thread of its own.
//
// The sound server is reached on that thread, never on the program's: a
// server that takes the connection and does not answer (stopped, or hung)
// holds each call into it for up to half a minute, and the program must
// read on in silence meanwhile, its windows answering and its close and
// end signals obeyed. The program's side keeps the sound's length with a
// timer of its own, so that a sound that waits holds the reading no longer
// than the sound, whatever the server does.

#include "media/audiomodule.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

namespace {

int timerInterval(qint64 milliseconds)
{
    return static_cast<int>(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

// Whether the sound server answers, as the last word from it says.
enum class Reach { Unknown, Answers, Silent };

// The program's report when sounds fall silent, said once until a sound is
// heard again, in place of the audio libraries' own lines.
std::atomic<bool> g_silenceTold { false };
QtMessageHandler g_previousHandler = nullptr;

void tellSilent(const char *why)
{
    if (!g_silenceTold.exchange(true))
        std::fprintf(stderr, "veldrana: no sound: %s; the story reads on in silence until it answers\n", why);
}

bool isSoundServerLine(QString message)
{
    // Some come quoted, written as a string to the debug stream.
    if (message.startsWith(QLatin1Char('"')))
        message.remove(0, 1);
    return message.startsWith(QLatin1String("PulseAudioService:")) || message.startsWith(QLatin1String("Stream error:"))
        || message.startsWith(QLatin1String("QPulseAudioSink")) || message.startsWith(QLatin1String("QAudioSink"));
}

void soundServerMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isSoundServerLine(message)) {
        tellSilent("the sound server cannot be reached");
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void takeSoundServerMessages()
{
    static std::atomic<bool> installed { false };
    if (!installed.exchange(true))
        g_previousHandler = qInstallMessageHandler(soundServerMessages);
}

// What the two threads share. The program's thread writes what it wants
// played; the output's thread reports whether the server answered.
struct Shared {
    std::atomic<quint64> wanted { 0 }; // the sound wanted now; 0 for silence
    std::atomic<Reach> reach { Reach::Unknown };
    std::atomic<qint64> busySince { -1 }; // when the output's thread began its job, or -1 when idle
    QElapsedTimer clock;
    QMutex answerLock;
    QWaitCondition answered; // the first word from the server
};

// The output's thread: the sink and everything that speaks to the server.
class SinkThreadOutput : public QObject {
public:
    explicit SinkThreadOutput(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    // Asks for the list of devices, which reaches the server.
    void probe()
    {
        const Busy busy(*m_shared);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        // Only a first answer is taken: with a server that went away, the
        // list is the one from before, and the plays tell better.
        Reach unknown = Reach::Unknown;
        m_shared->reach.compare_exchange_strong(unknown, any ? Reach::Answers : Reach::Silent);
        tellAnswered();
    }

    // Plays the sound numbered serial, unless another is wanted by now.
    // failed runs on the program's thread when the sound could not start
    // or the device stopped it.
    void play(quint64 serial, const QByteArray &pcm, const QAudioFormat &format, std::function<void()> failed)
    {
        if (m_shared->wanted != serial)
            return;
        const Busy busy(*m_shared);
        release();
        m_serial = serial;
        m_failed = std::move(failed);
        // Asked at every sound, since a device may come or go while the
        // program runs.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            answer(Reach::Silent);
            fail();
            return;
        }
        if (!device.isFormatSupported(format)) {
            answer(Reach::Answers);
            fail();
            return;
        }
        // Reaching the server may have taken long enough for the sound to be
        // over or cut off already.
        if (m_shared->wanted != serial)
            return;
        m_sink = new QAudioSink(device, format);
        auto *buffer = new QBuffer(m_sink);
        buffer->setData(pcm);
        buffer->open(QIODevice::ReadOnly);
        connect(m_sink, &QAudioSink::stateChanged, this, [this, serial](QAudio::State state) {
            // Stopped by the device (stops of our own are disconnected
            // first): released outside the sink's own signal, unless a
            // later sound has taken its place by then.
            if (state == QAudio::StoppedState)
                QTimer::singleShot(0, this, [this, serial] {
                    if (m_serial == serial)
                        deviceStopped();
                });
        });
        m_sink->start(buffer);
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            answer(Reach::Silent);
            release();
            fail();
            return;
        }
        answer(Reach::Answers);
        g_silenceTold = false;
    }

    // Lets go of a sound no longer wanted.
    void settle()
    {
        if (m_sink && m_shared->wanted != m_serial)
            release();
    }

    void release()
    {
        if (!m_sink)
            return;
        // Deleted from this thread's own loop, after what is queued: with
        // Qt 6.4 and PulseAudio, a sink deleted while the server's failure
        // is still on its way to it crashes. This thread runs no nested
        // loop, in which a queued deletion crashes too.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }

private:
    // Marks the thread busy for the length of a job that may reach the
    // server.
    struct Busy {
        explicit Busy(Shared &shared)
            : m_shared(shared)
        {
            m_shared.busySince = m_shared.clock.elapsed();
        }
        ~Busy() { m_shared.busySince = -1; }
        Shared &m_shared;
    };

    void answer(Reach reach)
    {
        m_shared->reach = reach;
        tellAnswered();
    }

    void tellAnswered()
    {
        const QMutexLocker locker(&m_shared->answerLock);
        m_shared->answered.wakeAll();
    }

    // Told only while the sound is still wanted: the program's side may be
    // gone by the time a server that held this thread up lets go of it.
    void fail()
    {
        if (m_failed && m_shared->wanted == m_serial)
            m_failed();
    }

    void deviceStopped()
    {
        if (!m_sink)
            return;
        const bool broken = m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError;
        release();
        if (broken) {
            answer(Reach::Silent);
            tellSilent("the sound server went away");
        }
        fail();
    }

    std::shared_ptr<Shared> m_shared;
    QAudioSink *m_sink { nullptr };
    quint64 m_serial { 0 };
    std::function<void()> m_failed;
};

// QSoundEffect is not used: it loads on its own schedule and, with no
// device, may report that it is playing for ever.
//
// The end of a sound is not taken from the sink: with PulseAudio in Qt 6.4
// it may never turn idle, and where it does, idle means that the last
// sample has left for the device, not that it has been heard. The sound is
// over once its own length and the device's buffer have played out.
class AudioSinkOutput {
public:
    // The device's buffer, counted into every sound's length.
    static constexpr qint64 LatencyMs = 100;
    // How long the first question for a device (the reader settings) waits
    // for the server's first answer; a server that answers at all answers
    // well within it. A sound never waits for it: it is timed on this side
    // and heard as soon as the server takes it.
    static constexpr int FirstAnswerMs = 500;
    // A job of the output's thread that has run this long is held up by a
    // server that does not answer: it counts as no server.
    static constexpr qint64 StuckMs = 300;
    // How long the program's end waits for the output's thread.
    static constexpr int EndWaitMs = 500;

    AudioSinkOutput(VeldranaAudioFinished finished, void *context)
        : m_finished(finished)
        , m_context(context)
        , m_shared(std::make_shared<Shared>())
    {
        takeSoundServerMessages();
        m_shared->clock.start();
        m_drain.setSingleShot(true);
        m_drain.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_drain, &QTimer::timeout, &m_guard, [this] { finish(); });
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("veldrana audio"));
        m_worker = new SinkThreadOutput(m_shared);
        m_worker->moveToThread(m_thread);
        m_thread->start();
        // The server is reached at once, so that the first sound finds
        // its answer waiting.
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->probe(); }, Qt::QueuedConnection);
    }

    ~AudioSinkOutput()
    {
        m_shared->wanted = 0;
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->release(); }, Qt::QueuedConnection);
        m_thread->quit();
        if (m_thread->wait(QDeadlineTimer(EndWaitMs))) {
            delete m_worker;
            delete m_thread;
        }
        // Else the thread is held up by the server for good: it is left to
        // end with the program, which must not wait for it.
    }

    bool start(const QByteArray &pcm, int sampleRate, int channels, int bitsPerSample, qint64 durationMs)
    {
        stop();
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(channels));
        format.setSampleFormat(bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        const quint64 serial = ++m_serial;
        m_shared->wanted = serial;
        // Tried even when the server gave no answer lately: it may be back.
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, serial, pcm, format, guard = &m_guard, this] {
                worker->play(serial, pcm, format, [guard, serial, this] {
                    QMetaObject::invokeMethod(
                        guard, [serial, this] { stoppedByDevice(serial); }, Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
        if (!answers())
            return false;
        m_playing = serial;
        m_drain.start(timerInterval(durationMs + LatencyMs));
        return true;
    }

    void stop()
    {
        m_drain.stop();
        m_playing = 0;
        m_shared->wanted = 0;
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->settle(); }, Qt::QueuedConnection);
    }

    bool isActive() const { return m_playing != 0; }

    bool hasDevice()
    {
        if (m_shared->reach == Reach::Unknown)
            waitForFirstAnswer();
        return answers();
    }

private:
    // Whether the server answers now, as far as the program can tell
    // without waiting on it.
    // without waiting on it. Before its first answer it counts as there.
    bool answers()
    {
        const qint64 busySince = m_shared->busySince;
        if (busySince >= 0 && m_shared->clock.elapsed() - busySince > StuckMs) {
            m_shared->reach = Reach::Silent;
            tellSilent("the sound server does not answer");
        }
        return m_shared->reach != Reach::Silent;
    }

    void waitForFirstAnswer()
    {
        const QDeadlineTimer deadline(FirstAnswerMs);
        const QMutexLocker locker(&m_shared->answerLock);
        while (m_shared->reach == Reach::Unknown && !deadline.hasExpired())
            m_shared->answered.wait(&m_shared->answerLock, deadline);
    }

    void stoppedByDevice(quint64 serial)
    {
        if (serial == m_playing)
            finish();
    }

    void finish()
    {
        if (!m_playing)
            return;
        stop();
        if (m_finished)
            m_finished(m_context);
    }

    VeldranaAudioFinished m_finished { nullptr };
    void *m_context { nullptr };
    std::shared_ptr<Shared> m_shared;
    QObject m_guard; // the context of the connections, gone with the output
    QThread *m_thread { nullptr };
    SinkThreadOutput *m_worker { nullptr }; // lives on m_thread
    quint64 m_serial { 0 };
    quint64 m_playing { 0 }; // the serial of the sound heard now, 0 for none
    QTimer m_drain; // ends the sound once it has been heard out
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
    [](void *handle) -> int { return output(handle)->hasDevice() ? 1 : 0; },
};

} // namespace

extern "C" Q_DECL_EXPORT const VeldranaAudioFunctions *veldrana_audio_functions()
{
    return &kFunctions;
}
