#pragma once

#include <QString>

// How a sound effect is played: Sync returns when it has ended, Async at once.
enum class SoundMode { Sync, Async };

// Plays sound effect files. A new sound cuts off one still playing; a file
// that cannot be found or read plays the default chime instead.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &path, SoundMode mode) = 0;
    // Silences the sound now playing, if any; a Sync play waiting for it
    // returns.
    virtual void stop() { }
    // Whether sounds can be heard at all; without a sound server or device
    // every play is silent.
    virtual bool available() const { return true; }
};
