#pragma once

#include "engine/program.h"
#include "platform/recorders.h"
#include "platform/runtimeerror.h"
#include "settings/settingsstore.h"

#include <memory>
#include <QTemporaryDir>
#include <vector>

// Answers the reader's dialogs at once, without a modal loop: the hero name
// dialog with a fixed name, pressed OK as a reader would; every other window
// (the reader settings at the end of the prologue) closed as it was shown,
// so that none of its values changes.
class AnsweringModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override;
    QString heroName { kDefaultHeroName };
};

// The reader's program as the tools run it: the same library and windows,
// but with a settings store in a temporary folder (never the user's), no
// sleeping, sounds recorded and dialogs answered.
class ToolProgram {
public:
    enum class Events { Ignored, Processed };

    // storyFolder is the folder that holds dat/, img/ and snd/. With
    // Events::Ignored nothing pending runs during the reader's yields, so no
    // timer can fire behind the caller's back.
    ToolProgram(const QString &storyFolder, Events events);
    ToolProgram(const ToolProgram &) = delete;
    ToolProgram &operator=(const ToolProgram &) = delete;

    ReaderSettings &settings() { return program.programState.settings; }
    // A path under the story folder as the reports show it.
    QString relativePath(const QString &path) const;

    Program program;
    QTemporaryDir settingsFolder;
    std::unique_ptr<SettingsStore> store;
    RecordingSoundPlayer sound;
    RecordingErrorReporter errors;
    AnsweringModalRunner modal;
};

// The tools draw into windows nobody needs to see: unless the caller chose a
// platform, the offscreen one is used. Call before the application exists.
void useOffscreenPlatformUnlessChosen();
