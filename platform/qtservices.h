#pragma once

#include "platform/services.h"

// The real platform services of the running program.

// Shows a window with its own modal event loop.
class QtModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override;
};

// Shows the error report on standard error and in a message box, then ends
// the program with exit status 1. What was stored stays as it was written.
class ExitingErrorReporter : public ErrorReporter {
public:
    void report(const RuntimeError &error) override;
};

// Fills in the services that the running program uses, given the folder of
// the story it reads.
Services makeProgramServices(const QString &storyFolder, SoundPlayer *sound, SettingsStore *store);
