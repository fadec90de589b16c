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

// Fills in the services that the running program uses, given its folder.
Services makeProgramServices(const QString &programFolder, SoundPlayer *sound, SettingsStore *store);
