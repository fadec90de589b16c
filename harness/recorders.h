#pragma once

#include "engine/services.h"
#include "story/runtimeerror.h"

#include <QString>
#include <vector>

// Services that keep what they are asked to do instead of doing it: the
// author tools play a story silently and report every fault, and the tests
// look at what a window asked for.

// Records the sounds a story asks for instead of playing them.
class RecordingSoundPlayer : public SoundPlayer {
public:
    struct Played {
        QString path;
        SoundMode mode;
    };
    void play(const QString &path, SoundMode mode) override { played.push_back({ path, mode }); }
    void stop() override { ++stops; }
    std::vector<Played> played;
    int stops { 0 }; // calls of stop()
};

// Keeps the run-time errors that a window reports instead of ending the
// program at the first one.
class RecordingErrorReporter : public ErrorReporter {
public:
    void report(const RuntimeError &error) override { errors.push_back(error); }
    std::vector<RuntimeError> errors;
};
