#pragma once

#include "platform/speech.h"

#include <chrono>
#include <memory>

class QObject;
class QThread;

// Speech through Qt TextToSpeech and the desktop's speech engine
// (speech-dispatcher on Linux), in a Japanese voice where one is installed.
//
// The engine runs on a thread of its own: a speech server can take a second
// to start and, with no sound device to play on, may not answer a stop at
// all, and the reading must go on whatever the voice does. The engine is
// loaded at the first use, not at start: most readers never ask for a
// voice, and loading it starts the speech server.
class QtSpeech : public Speech {
public:
    // How long the first question waits for the engine. A speech server
    // that starts needs about a second; one that has not answered in this
    // time (it may have taken the connection and never answer) is taken as
    // missing, and no later question waits again: the reader's key must
    // answer at once. An engine that comes up later is used from then on.
    static constexpr std::chrono::milliseconds kLoadingWait { 5000 };

    explicit QtSpeech(std::chrono::milliseconds loadingWait = kLoadingWait);
    ~QtSpeech() override;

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
    std::chrono::milliseconds m_loadingWait;
    bool m_waitedForEngine { false };
    QThread *m_thread { nullptr };
    QObject *m_context { nullptr }; // lives in the speech thread
};
