#pragma once

#include "harness/manualtimers.h"
#include "harness/recorders.h"
#include "program/program.h"
#include "settings/readmarks.h"
#include "settings/settingsstore.h"

#include <functional>
#include <memory>
#include <QStringList>
#include <QTemporaryDir>

// Closes every window as soon as it is shown, as a reader who presses OK
// straight away; the settings dialog closed so keeps every setting.
class ClosingModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override;
};

// The reader's program with nobody in front of it, as the tests, the
// author's tools, the fuzzers and the benchmarks run it: the same library
// and windows, but a settings store in a temporary folder (never the
// user's), no sleeping, sounds and run-time errors recorded, message boxes
// noted and windows closed at once unless a modal runner of one's own is set.
class HeadlessProgram {
public:
    enum class Events { Ignored, Processed };

    // storyFolder holds dat/, img/ and snd/. With Events::Ignored nothing
    // pending runs when the reader yields, so no timer can fire behind the
    // caller's back.
    explicit HeadlessProgram(const QString &storyFolder = {}, Events events = Events::Processed);
    HeadlessProgram(const HeadlessProgram &) = delete;
    HeadlessProgram &operator=(const HeadlessProgram &) = delete;

    ReaderSettings &settings() { return program.programState.settings; }
    // A path under the story folder as the reports show it.
    QString relativePath(const QString &path) const;
    // Sets the key colour as the title menu does at its load, for a caller
    // that opens the reading window without the menu.
    void useStageMaskColor();
    // Keeps read marks beside the temporary store, loaded from there, as the
    // reader does; without this call nothing is marked (the tools read
    // stories that nobody reads back).
    ReadMarks &useReadMarks();

    Program program;
    QTemporaryDir settingsFolder;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ReadMarks> readMarks;
    // The engine's timers, which fire only when told.
    ManualTimerSource timers;
    RecordingSoundPlayer sound;
    RecordingErrorReporter errors;
    ClosingModalRunner closingModal;

    // Hooks for a test that looks at what the program asked for.
    std::function<void(int milliseconds)> whenSleeping;
    std::function<void()> onDoEvents;
    int doEventsCalls { 0 };
    QStringList messageBoxes; // "title|text" of each message box
    QStringList notices; // the text of each notice, a store's included
    bool programEnded { false };
};

// The tools draw into windows nobody needs to see: unless the caller chose a
// platform, the offscreen one is used. Call before the application exists.
void useOffscreenPlatformUnlessChosen();
