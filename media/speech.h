#pragma once

#include <QString>

// A voice that reads text aloud for a reader who does not look at the
// screen. Speaking never blocks: say() returns at once and the text is heard
// while the reading goes on.
class Speech {
public:
    virtual ~Speech() = default;
    // Whether anything can be heard at all; without a speech engine every
    // say() is silent.
    virtual bool available() = 0;
    // Starts reading the text, cutting off whatever is still being read.
    virtual void say(const QString &text) = 0;
    // Ends the reading at once; nothing happens when nothing is being read.
    virtual void stop() = 0;
    // Whether a text is still being read.
    virtual bool isSpeaking() const = 0;
};
