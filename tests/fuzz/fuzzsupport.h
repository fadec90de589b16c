#pragma once

#include "harness/headlessprogram.h"
#include "story/runtimeerror.h"

#include <memory>
#include <QString>

class SettingsStore;

// What every fuzzer needs: an offscreen application made once, and a
// program whose services neither sleep, play sound nor open dialogs.
namespace fuzz {

void ensureApplication();

// A story folder with a few small pictures and sounds, made once.
QString fixtureStoryFolder();

// The headless program on the fixture story, with the stage's key colour.
class SilentProgram : public HeadlessProgram {
public:
    SilentProgram();
};

} // namespace fuzz
