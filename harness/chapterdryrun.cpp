#include "harness/chapterdryrun.h"

#include "engine/readingengine.h"
#include "harness/headlessprogram.h"
#include "harness/storydriver.h"
#include "harness/unseenfrontend.h"
#include "settings/settingsroutines.h"

ChapterDryRun dryRunChapter(const QString &storyFolder, int chapter, const QString &heroName)
{
    HeadlessProgram tool(storyFolder, HeadlessProgram::Events::Ignored);
    tool.useStageMaskColor();
    ReaderSettings &settings = tool.settings();
    resetSettings(settings);
    settings.currentChapter = int16_t(chapter);
    settings.heroName = heroName;
    // Whole lines at once: the typewriter's pace changes nothing that can fail.
    settings.typingSpeed = 3;
    UnseenFrontEnd frontEnd(tool.program);
    ReadingEngine engine(tool.program.programState, tool.program.services, frontEnd.frontEnd());

    ChapterDryRun run;
    engine.start();
    StoryDriver(engine, tool.timers, StoryDriver::Scope::OneChapter).run([&run](const ReadingStop &stop) {
        if (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)
            run.stops.push_back(stop);
        return true;
    });
    if (!tool.errors.errors.empty())
        run.fault = StoryFault::of(tool.errors.errors.front(), storyFolder);
    return run;
}
