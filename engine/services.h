#pragma once

#include "media/soundplayer.h"
#include "os/timersource.h"
#include "story/runtimeerror.h"

#include <functional>
#include <QString>

class ReadMarks;
class SettingsStore;
class Speech;

// The platform services that the windows use, each replaceable in tests so
// that no test sleeps for real, plays sound or touches the user's settings.
struct Services {
    QString storyFolder; // holds dat/, img/ and snd/ (and profile.txt); not always the program's own folder
    std::function<void(int milliseconds)> sleep; // blocks the thread
    std::function<void()> doEvents; // lets pending window messages run
    TimerSource *timers { &TimerSource::system() };
    // Shows a notice over the program's windows and returns at once: the
    // story reads on behind it (a save that failed is told this way).
    std::function<void(const QString &text)> notice;
    std::function<void()> endProgram; // ends the program at once, with every window
    SoundPlayer *sound { nullptr };
    Speech *speech { nullptr }; // the reader's own voice; none reads nothing aloud
    SettingsStore *store { nullptr };
    // What the reader has read of this story; none marks nothing and counts
    // every message as read.
    ReadMarks *readMarks { nullptr };
    ErrorReporter *errors { nullptr };
};
