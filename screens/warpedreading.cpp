#include "screens/warpedreading.h"

#include "program/program.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"

void startWarpedReading(ReadingWindow &window, Program &program, const WarpPoint &point)
{
    ReaderSettings &settings = program.programState.settings;
    resetSettings(settings);
    settings.currentChapter = point.chapter;
    // The title menu sets the key colour at its load; a warp has no menu.
    program.transparentDrawing.maskColor = kStageMaskColor;

    window.load();
    window.show();
    window.engine().fastForward(point.chapter, point.line, ReadingEngine::FastForward::StartReading);
}
