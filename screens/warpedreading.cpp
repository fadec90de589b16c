#include "screens/warpedreading.h"

#include "program/program.h"
#include "screens/outofsightreplay.h"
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
    ReadingEngine &engine = window.engine();
    // A point at a stop is reached out of sight and shown in one paint; past
    // any other line the reading goes on at once, in sight, and the lines up
    // to it are drawn as they come.
    if (!engine.chapterStopsAt(point.chapter, point.line)) {
        engine.fastForward(point.chapter, point.line, ReadingEngine::FastForward::StartReading);
        return;
    }
    const OutOfSightReplay outOfSight(window, window.stage(), window.messageWindow());
    engine.fastForward(point.chapter, point.line, ReadingEngine::FastForward::StartReading);
}
