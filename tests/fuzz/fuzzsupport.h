#pragma once

#include "screens/program.h"
#include "platform/runtimeerror.h"

#include <memory>
#include <QString>

class SettingsStore;

// What every fuzzer needs: an offscreen application made once, and a
// program whose services neither sleep, play sound nor open dialogs.
namespace fuzz {

void ensureApplication();

// A story folder with a few small pictures and sounds, made once.
QString fixtureStoryFolder();

class SilentProgram {
public:
    SilentProgram();
    ~SilentProgram();
    Program program;
    std::unique_ptr<SettingsStore> store;
};

} // namespace fuzz
