#pragma once

#include "media/speech.h"

#include <chrono>
#include <memory>

class QObject;
class QThread;

// Speech through speech-dispatcher, the desktop's speech server, in a
// Japanese voice where one is installed.
//
// The program speaks as a client of its own and stops only its own speech:
// a screen reader speaks through the same server, and cancelling every
// client, as Qt TextToSpeech 6.4 does at each stop, would silence it too.
//
// The connection lives on a thread of its own: a speech server can take a
// second to start and, with no sound device to play on, may not answer at
// all, and the reading must go on whatever the voice does. The connection is
// made at the first use, not at start: most readers never ask for a voice,
// and connecting starts the speech server.
class SpeechDispatcherSpeech : public Speech {
public:
    // How long the first question waits for the server. A speech server
    // that starts needs about a second; one that has not answered in this
    // time (it may have taken the connection and never answer) is taken as
    // missing, and no later question waits again: the reader's key must
    // answer at once. A server that comes up later is used from then on.
    static constexpr std::chrono::milliseconds kOpeningWait { 5000 };

    explicit SpeechDispatcherSpeech(std::chrono::milliseconds openingWait = kOpeningWait);
    ~SpeechDispatcherSpeech() override;

    bool available() override;
    void say(const QString &text) override;
    void stop() override;
    bool isSpeaking() const override;

    // What the speech thread and the caller share; it outlives a thread
    // that is left stuck in the speech server.
    struct Shared;

private:
    void startThread();

    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_openingWait;
    bool m_waitedForServer { false };
    QThread *m_thread { nullptr };
    QObject *m_context { nullptr }; // lives in the speech thread
};
