// A live reading on the demo story, and on one whose first chapter is
// 100,000 lines long (lines: 0 for the demo's own): the chapter file saved
// with its last waiting message edited, and the reading window back at that message in the new
// text, shown. It is held against a plain warp to the same line (a new
// reading window, the chapter carried out silently up to it, shown),
// measured in the same iterations; the ratio of the two is "ratio".
// save_ms is the whole wait from a save to the screen: the reload and the
// pause that lets an editor's save settle.

#include "benchmain.h"
#include "forms/formwindow.h"
#include "harness/chapterdryrun.h"
#include "harness/storydriver.h"
#include "longdemostory.h"
#include "screens/livestory.h"
#include "screens/readingwindow.h"
#include "screens/warpedreading.h"
#include "settings/settingsroutines.h"
#include "support/readerfixture.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <QApplication>
#include <QDirIterator>

namespace {

using Clock = std::chrono::steady_clock;

void copyDemoStory(TestProgram &test)
{
    const QDir demo(QStringLiteral(VELDRANA_SOURCE_DIR "/demo"));
    QDirIterator files(demo.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            test.writeStoryFile(demo.relativeFilePath(path), file.readAll());
    }
}

void BM_SaveToScreen(benchmark::State &state)
{
    FormWindow::installKeyPreview();
    TestProgram test;
    copyDemoStory(test);
    if (const int lineCount = int(state.range(0)); lineCount > 0) {
        const LongDemoStory longStory(QStringLiteral("dat/r01"), lineCount, LongDemoStory::Files::AsCopied);
        QFile made(QDir(longStory.path()).filePath(QStringLiteral("dat/r01")));
        if (!made.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the long chapter was not made");
            return;
        }
        test.writeStoryFile(QStringLiteral("dat/r01"), made.readAll());
    }
    const QString chapterPath = test.storyDir.filePath(QStringLiteral("dat/r01"));
    QFile chapter(chapterPath);
    if (!chapter.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the demo story has no dat/r01");
        return;
    }
    const QByteArray original = chapter.readAll();
    chapter.close();
    const QList<QByteArray> lines = original.split('\n');
    // The last waiting message of the chapter, where an author at work is.
    int line = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("8,"))
            line = i + 1;
    }

    ChapterDryRunner dryRuns;
    LiveStory live(test.program, dryRuns);
    test.program.live = &live;
    test.useStageMaskColor();
    resetSettings(test.settings());
    test.settings().currentChapter = 1;
    ReadingWindow window(test.program);
    window.load();
    window.show();
    StoryDriver(window.engine(), test.timers, StoryDriver::Scope::OneChapter).run([line](const ReadingStop &stop) {
        return stop.line < line;
    });
    if (window.engine().lastStop().line != line) {
        state.SkipWithError("the reading did not reach the last message");
        return;
    }

    double reloadSeconds = 0;
    double warpSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // Every other save adds a mark to the message, so that each one is a change.
        QList<QByteArray> edited = lines;
        if (++round % 2 == 1)
            edited[line - 1] = edited[line - 1].trimmed() + "\x81\x49\r"; // "！" in CP932
        test.writeStoryFile(QStringLiteral("dat/r01"), edited.join('\n'));

        const Clock::time_point start = Clock::now();
        const bool moved = live.reload();
        QApplication::processEvents();
        const Clock::time_point reloaded = Clock::now();
        {
            HeadlessProgram plain(test.storyPath());
            ReadingWindow warped(plain.program);
            startWarpedReading(warped, plain.program, WarpPoint { 1, line });
            QApplication::processEvents();
        }
        const Clock::time_point warped = Clock::now();
        if (!moved || window.engine().lastStop().line != line) {
            state.SkipWithError("the reload did not come back to the message");
            return;
        }
        reloadSeconds += std::chrono::duration<double>(reloaded - start).count();
        warpSeconds += std::chrono::duration<double>(warped - reloaded).count();
        state.SetIterationTime(std::chrono::duration<double>(reloaded - start).count());
    }
    const double iterations = double(state.iterations());
    state.counters["warp_ms"] = 1000.0 * warpSeconds / iterations;
    state.counters["save_ms"] = 1000.0 * reloadSeconds / iterations + LiveStory::kSettleMs;
    state.counters["ratio"] = warpSeconds > 0 ? reloadSeconds / warpSeconds : 0;
}
BENCHMARK(BM_SaveToScreen)->Arg(0)->Arg(100000)->ArgName("lines")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
