#pragma once

#include <functional>
#include <QString>

class FormWindow;
class ReadMarks;
class RuntimeError;
class SettingsStore;
class Speech;
class QWidget;

// How a sound effect is played: Sync returns when it has ended, Async at once.
enum class SoundMode { Sync, Async };

// Plays sound effect files. A new sound cuts off one still playing; a file
// that cannot be found or read plays the default chime instead.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &path, SoundMode mode) = 0;
    // Whether sounds can be heard at all; without a sound server or device
    // every play is silent.
    virtual bool available() const { return true; }
};

// Shows a window modally over its opener and returns once it has unloaded.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual void showModal(FormWindow &window) = 0;
};

// Receives a run-time error at the event-dispatch boundary. The program's
// reporter shows it and ends the program; a test's reporter records it.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const RuntimeError &error) = 0;
};

// The platform services that the windows use, each replaceable in tests so
// that no test sleeps for real, plays sound or touches the user's settings.
struct Services {
    QString storyFolder; // holds dat/, img/ and snd/ (and profile.txt); not always the program's own folder
    std::function<void(int milliseconds)> sleep; // blocks the thread
    std::function<void()> doEvents; // lets pending window messages run
    std::function<void(QWidget *parent, const QString &title, const QString &text)> messageBox;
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
    ModalRunner *modal { nullptr };
    ErrorReporter *errors { nullptr };
};
