#pragma once

#include <cstddef>

// The audio device output lives in a module of its own, loaded at the first
// sound: the audio libraries are many, and binding them at start-up would
// delay the title menu for a program that may never play a sound. The module
// and the program meet through these plain functions only, so that neither
// depends on the other's classes.
extern "C" {

using VeldranaAudioFinished = void (*)(void *context);

struct VeldranaAudioFunctions {
    void *(*create)(VeldranaAudioFinished finished, void *context);
    void (*destroy)(void *output);
    // Starts PCM samples (8-bit unsigned or 16-bit signed, interleaved);
    // returns 0 when nothing plays (no device, a sound server that does not
    // answer), at once. The finished callback runs, from the event loop,
    // once the sound has been heard to its end or the device stopped it
    // (a format it refuses, a server that went away).
    int (*start)(void *output, const char *pcm, std::size_t bytes, int sampleRate, int channels, int bitsPerSample,
        long long durationMs);
    void (*stop)(void *output);
    int (*isActive)(void *output);
    // Whether the system offers any audio output device. Never waits long
    // on a sound server: one that does not answer counts as none.
    int (*hasDevice)(void *output);
};

// The module's one exported symbol.
const VeldranaAudioFunctions *veldrana_audio_functions();
}

// The module's file name without the platform's prefix and suffix.
inline constexpr const char *kVeldranaAudioModule = "veldrana_audio";
