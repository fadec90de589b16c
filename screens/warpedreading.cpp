#include "screens/warpedreading.h"

#include "screens/program.h"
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
    // The opening timer would open the chapter a second time from its start.
    window.engine().openingTimer().setEnabled(false);
    // The chapter opens silently below, unseen by the window's observers;
    // its start is what going back replays from.
    window.comforts().chapterOpened(point.chapter, {});
    window.engine().fastForward(point.chapter, point.line);
}
