// The speech engine over a speech server that takes the connection and
// never answers: the first question waits its bounded while, and every
// later one answers at once that there is no voice.

#include "media/speechdispatcherspeech.h"
#include "support/watchdog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestSpeechDispatcherSpeech : public QObject {
    Q_OBJECT

private slots:
    void silentServerIsWaitedForOnce();
};

namespace {

// A socket that the system accepts connections on while nobody ever reads
// or answers them: a speech server that hangs.
class SilentServer {
public:
    explicit SilentServer(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_listening
            = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 8) == 0;
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isListening() const { return m_listening; }

private:
    int m_fd { -1 };
    bool m_listening { false };
};

} // namespace

void TestSpeechDispatcherSpeech::silentServerIsWaitedForOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString socket = folder.filePath(QStringLiteral("speechd.sock"));
    // The speech client connects where this names, and starts no server of
    // its own when the connection is taken.
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
    constexpr std::chrono::milliseconds kWait { 1000 };
    SpeechDispatcherSpeech speech(kWait);
    // Made after the speech, so that it goes first: the connection then
    // ends, and the speech thread with it.
    SilentServer server(socket);
    QVERIFY(server.isListening());
    const Watchdog watchdog(std::chrono::seconds(30), "asking a silent speech server");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!speech.available());
    QVERIFY(timer.elapsed() >= kWait.count() - 50);

    // Every later press of the key: no second wait, in any call.
    timer.restart();
    for (int press = 0; press < 3; ++press) {
        QVERIFY(!speech.available());
        speech.say(QStringLiteral("こんにちは"));
        speech.stop();
    }
    QVERIFY2(timer.elapsed() < kWait.count() / 2,
        qPrintable(QStringLiteral("the later questions took %1 ms").arg(timer.elapsed())));
    QVERIFY(!speech.isSpeaking());
}

QTEST_GUILESS_MAIN(TestSpeechDispatcherSpeech)
#include "tst_speechdispatcherspeech.moc"
