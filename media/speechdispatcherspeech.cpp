#include "media/speechdispatcherspeech.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <libspeechd.h>
#include <mutex>
#include <QThread>

namespace {

enum class Connection { Opening, Open, Missing };

// The server tells of the end of a text on a thread of the library's own,
// with no word of whose it was; the program has one voice.
std::atomic<bool> g_speaking { false };

void speechEnded(size_t, size_t, SPDNotificationType)
{
    g_speaking = false;
}

// The story is Japanese: a voice of another language would spell the kana
// out or skip them.
void preferJapanese(SPDConnection *connection)
{
    SPDVoice **voices = spd_list_synthesis_voices(connection);
    if (!voices)
        return;
    bool japanese = false;
    for (SPDVoice **voice = voices; *voice && !japanese; ++voice)
        japanese = (*voice)->language && QByteArray((*voice)->language).startsWith("ja");
    free_spd_voices(voices);
    if (japanese)
        spd_set_language(connection, "ja");
}

} // namespace

struct SpeechDispatcherSpeech::Shared {
    std::mutex mutex;
    std::condition_variable opened;
    Connection state { Connection::Opening }; // guarded by mutex
    SPDConnection *connection { nullptr }; // used on the speech thread only
};

namespace {

void openConnection(SpeechDispatcherSpeech::Shared &shared)
{
    char *error = nullptr;
    SPDConnection *connection = spd_open2("veldrana", "reader", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    free(error);
    if (connection) {
        connection->callback_end = speechEnded;
        connection->callback_cancel = speechEnded;
        spd_set_notification_on(connection, SPD_END);
        spd_set_notification_on(connection, SPD_CANCEL);
        preferJapanese(connection);
        shared.connection = connection;
    }
    {
        const std::lock_guard lock(shared.mutex);
        shared.state = connection ? Connection::Open : Connection::Missing;
    }
    shared.opened.notify_all();
}

} // namespace

SpeechDispatcherSpeech::SpeechDispatcherSpeech(std::chrono::milliseconds openingWait)
    : m_shared(std::make_shared<Shared>())
    , m_openingWait(openingWait)
{
}

SpeechDispatcherSpeech::~SpeechDispatcherSpeech()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_context, [shared = m_shared] {
        if (shared->connection) {
            spd_cancel(shared->connection);
            spd_close(shared->connection);
            shared->connection = nullptr;
        }
    });
    m_thread->quit();
    // A thread stuck in the speech server is left to end with the process;
    // destroying it while it runs would end the process at once.
    if (m_thread->wait(1000)) {
        delete m_context;
        delete m_thread;
    }
}

void SpeechDispatcherSpeech::startThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(m_context, [shared = m_shared] { openConnection(*shared); });
}

bool SpeechDispatcherSpeech::available()
{
    startThread();
    std::unique_lock lock(m_shared->mutex);
    if (!m_waitedForServer) {
        m_waitedForServer = true;
        m_shared->opened.wait_for(lock, m_openingWait, [this] { return m_shared->state != Connection::Opening; });
    }
    return m_shared->state == Connection::Open;
}

void SpeechDispatcherSpeech::say(const QString &text)
{
    if (!available())
        return;
    // Speaking from now on, not only once the server has begun, so that a
    // text that follows at once is known to meet one still being read.
    g_speaking = true;
    QMetaObject::invokeMethod(m_context, [shared = m_shared, text] {
        if (!shared->connection)
            return;
        // Only this program's own speech is cut off.
        spd_cancel(shared->connection);
        g_speaking = true;
        spd_say(shared->connection, SPD_MESSAGE, text.toUtf8().constData());
    });
}

void SpeechDispatcherSpeech::stop()
{
    g_speaking = false;
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_context, [shared = m_shared] {
        if (shared->connection)
            spd_cancel(shared->connection);
    });
}

bool SpeechDispatcherSpeech::isSpeaking() const
{
    return g_speaking;
}
