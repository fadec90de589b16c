#pragma once

#include "media/speech.h"

#include <QStringList>

// A voice that speaks nothing: it notes what it was asked to say and to
// stop, and reads "on" until it is stopped or given something else.
class FakeSpeech : public Speech {
public:
    bool available() override { return hasEngine; }
    void say(const QString &text) override
    {
        said << text;
        speaking = true;
    }
    void stop() override
    {
        ++stops;
        speaking = false;
    }
    bool isSpeaking() const override { return speaking; }

    bool hasEngine { true };
    bool speaking { false };
    QStringList said;
    int stops { 0 };
};
