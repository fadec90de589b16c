#include "platform/qtspeech.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QLocale>
#include <QTextToSpeech>
#include <QThread>

namespace {

enum class Engine { Loading, Ready, Missing };

} // namespace

struct QtSpeech::Shared {
    std::mutex mutex;
    std::condition_variable loaded;
    Engine engine { Engine::Loading }; // guarded by mutex
    std::atomic<bool> speaking { false };
    QTextToSpeech *speech { nullptr }; // used on the speech thread only
};

namespace {

void loadEngine(QtSpeech::Shared &shared, QObject *context)
{
    Engine engine = Engine::Missing;
    // With no engine plugin installed Qt would still make an object whose
    // every call does nothing; asking first keeps that case plainly
    // "missing".
    if (!QTextToSpeech::availableEngines().isEmpty()) {
        auto *speech = new QTextToSpeech(context);
        if (speech->state() == QTextToSpeech::Error) {
            delete speech;
        } else {
            // The story is Japanese: a voice of another language would
            // spell the kana out or skip them.
            const QList<QLocale> locales = speech->availableLocales();
            for (const QLocale &locale : locales) {
                if (locale.language() == QLocale::Japanese) {
                    speech->setLocale(locale);
                    break;
                }
            }
            QObject::connect(speech, &QTextToSpeech::stateChanged, context,
                [&shared](QTextToSpeech::State state) { shared.speaking = state == QTextToSpeech::Speaking; });
            shared.speech = speech;
            engine = Engine::Ready;
        }
    }
    {
        const std::lock_guard lock(shared.mutex);
        shared.engine = engine;
    }
    shared.loaded.notify_all();
}

} // namespace

QtSpeech::QtSpeech(std::chrono::milliseconds loadingWait)
    : m_shared(std::make_shared<Shared>())
    , m_loadingWait(loadingWait)
{
}

QtSpeech::~QtSpeech()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_context, [shared = m_shared] {
        delete shared->speech;
        shared->speech = nullptr;
    });
    m_thread->quit();
    // A thread stuck in the speech server is left to end with the process;
    // destroying it while it runs would end the process at once.
    if (m_thread->wait(1000)) {
        delete m_context;
        delete m_thread;
    }
}

void QtSpeech::startThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    QObject *context = m_context;
    QMetaObject::invokeMethod(m_context, [shared = m_shared, context] { loadEngine(*shared, context); });
}

bool QtSpeech::available()
{
    startThread();
    std::unique_lock lock(m_shared->mutex);
    if (!m_waitedForEngine) {
        m_waitedForEngine = true;
        m_shared->loaded.wait_for(lock, m_loadingWait, [this] { return m_shared->engine != Engine::Loading; });
    }
    return m_shared->engine == Engine::Ready;
}

void QtSpeech::say(const QString &text)
{
    if (!available())
        return;
    // Speaking from now on, not only once the engine has begun, so that a
    // text that follows at once is known to meet one still being read.
    m_shared->speaking = true;
    QMetaObject::invokeMethod(m_context, [shared = m_shared, text] {
        shared->speech->stop();
        shared->speech->say(text);
    });
}

void QtSpeech::stop()
{
    m_shared->speaking = false;
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_context, [shared = m_shared] {
        if (shared->speech)
            shared->speech->stop();
    });
}

bool QtSpeech::isSpeaking() const
{
    return m_shared->speaking;
}
