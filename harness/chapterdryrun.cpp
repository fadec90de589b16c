#include "harness/chapterdryrun.h"

#include "engine/readingengine.h"
#include "harness/headlessprogram.h"
#include "harness/storydriver.h"
#include "harness/unseenfrontend.h"
#include "settings/settingsroutines.h"
#include "story/chapters.h"

#include <limits>
#include <optional>

namespace {

// Takes a point of the dry run whenever one is due, with the hero's name
// there: the name question on the way answers with the default name.
class PointTaker : public ReadingObserver {
public:
    PointTaker(
        ChapterDryRunner::Points &points, const ReadingEngine &engine, const ProgramState &programState, Stage &stage)
        : m_points(points)
        , m_engine(engine)
        , m_programState(programState)
        , m_stage(stage)
    {
    }
    void stopPassed(int line) override
    {
        m_points.taken.stopPassed(line, m_engine, m_programState, m_stage, nullptr);
        if (m_points.taken.newestLine() == line)
            m_points.heroNames[line] = m_programState.settings.heroName;
    }

private:
    ChapterDryRunner::Points &m_points;
    const ReadingEngine &m_engine;
    const ProgramState &m_programState;
    Stage &m_stage;
};

// Reads the chapter through unseen from its first line, or from a point an
// earlier run took, and takes points on the way when given where to keep
// them.
ChapterDryRun dryRun(const QString &storyFolder, int chapter, const QString &heroName,
    const ReplayCheckpoints::Checkpoint *from, ChapterDryRunner::Points *points, PictureCache *pictures)
{
    HeadlessProgram tool(storyFolder, HeadlessProgram::Events::Ignored);
    tool.useStageMaskColor();
    ReaderSettings &settings = tool.settings();
    resetSettings(settings);
    settings.currentChapter = int16_t(chapter);
    settings.heroName = heroName;
    // Whole lines at once: the typewriter's pace changes nothing that can fail.
    settings.typingSpeed = 3;
    PictureCache ownPictures;
    UnseenFrontEnd frontEnd(tool.program, pictures ? *pictures : ownPictures);
    ReadingEngine engine(tool.program.programState, tool.program.services, frontEnd.frontEnd());
    std::optional<PointTaker> pointTaker;
    if (points) {
        pointTaker.emplace(*points, engine, tool.program.programState, frontEnd.stage());
        engine.addObserver(*pointTaker);
    }

    ChapterDryRun run;
    const auto onStop = [&run](const ReadingStop &stop) {
        if (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)
            run.stops.push_back(stop);
        return true;
    };
    engine.start();
    StoryDriver driver(engine, tool.timers, StoryDriver::Scope::OneChapter);
    if (from) {
        from->window.restore(tool.program.programState, frontEnd.stage(), nullptr);
        engine.readOnFrom(from->place);
        driver.readOn(onStop);
    } else {
        driver.run(onStop);
    }
    if (pointTaker)
        engine.removeObserver(*pointTaker);
    if (!tool.errors.errors.empty())
        run.fault = StoryFault::of(tool.errors.errors.front(), storyFolder);
    return run;
}

} // namespace

ChapterDryRun dryRunChapter(const QString &storyFolder, int chapter, const QString &heroName)
{
    return dryRun(storyFolder, chapter, heroName, nullptr, nullptr, nullptr);
}

ChapterDryRun ChapterDryRunner::run(const QString &storyFolder, int chapter, const QString &heroName)
{
    const bool sameReading = chapter == m_chapter && storyFolder == m_storyFolder && heroName == m_heroName;
    const ReplayCheckpoints::Checkpoint *last
        = sameReading ? m_points.taken.nearestBefore(std::numeric_limits<int>::max()) : nullptr;
    // A copy: the run takes points of its own, which may move this one.
    std::optional<ReplayCheckpoints::Checkpoint> from;
    std::vector<ReadingStop> stops;
    if (last) {
        from = *last;
        // Those after it are past the edit, or were never taken.
        m_points.taken.dropFrom(from->place.lineNumber + 1);
        for (const ReadingStop &stop : m_stops) {
            if (stop.line <= from->place.lineNumber)
                stops.push_back(stop);
        }
    } else {
        m_storyFolder = storyFolder;
        m_chapter = chapter;
        m_heroName = heroName;
        m_points.taken.begin(chapters::filePath(storyFolder, int16_t(chapter)));
        m_points.heroNames.clear();
    }
    const QString nameThere = from ? m_points.heroNames[from->place.lineNumber] : heroName;
    ChapterDryRun run = dryRun(storyFolder, chapter, nameThere, from ? &*from : nullptr, &m_points, &m_pictures);
    stops.insert(stops.end(), run.stops.begin(), run.stops.end());
    run.stops = std::move(stops);
    m_stops = run.stops;
    m_lastRunFrom = from ? from->place.lineNumber : 0;
    return run;
}

void ChapterDryRunner::forget()
{
    m_points.taken.forget();
    m_points.heroNames.clear();
    m_pictures = PictureCache(kPictureBytesHeld);
    m_chapter = -1;
    m_stops.clear();
}
