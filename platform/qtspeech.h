#pragma once

#include "platform/speech.h"

#include <memory>

class QTextToSpeech;

// Speech through Qt TextToSpeech and the desktop's speech engine
// (speech-dispatcher on Linux), in a Japanese voice where one is installed.
// The engine is loaded at the first use, not at start: most readers never
// ask for a voice, and loading it connects to the speech server.
class QtSpeech : public Speech {
public:
    QtSpeech();
    ~QtSpeech() override;

    bool available() override;
    void say(const QString &text) override;
    void stop() override;
    bool isSpeaking() const override;

private:
    QTextToSpeech *engine();

    std::unique_ptr<QTextToSpeech> m_engine;
    bool m_loaded { false };
};
