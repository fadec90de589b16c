#pragma once

#include "engine/services.h"
#include "program/program.h"

// The real platform services of the running program.

// Shows a window with its own modal event loop.
class QtModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override;
};

// Shows the error report on standard error and in a message box, then ends
// the program with exit status 1. What was stored stays as it was written.
// Standard error gets the compiler's one-line form of a fault at a line of
// the story first, paths relative to the story folder, then the whole report.
class ExitingErrorReporter : public ErrorReporter {
public:
    void setStoryFolder(const QString &folder) { m_storyFolder = folder; }
    void report(const RuntimeError &error) override;

private:
    QString m_storyFolder;
};

// Fills in the services that the running program uses, given the folder of
// the story it reads.
Services makeProgramServices(const QString &storyFolder, SoundPlayer *sound, SettingsStore *store);
// The running program's modal loops and message boxes.
DialogServices makeProgramDialogs();
