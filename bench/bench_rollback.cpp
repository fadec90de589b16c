// Going back in a long chapter: the reading window rebuilt at its last stop
// by carrying the chapter out again, without pauses, sounds or dialogs,
// from the nearest checkpoint before it or from the chapter's first line. It is held against a bare read of the same
// file (the lines read and parsed, nothing carried out), measured in the same iterations; the ratio of the two is
// reported as "ratio".

#include "benchmain.h"
#include "engine/texthistory.h"
#include "forms/formwindow.h"
#include "harness/chapterdryrun.h"
#include "harness/storydriver.h"
#include "screens/readingcomforts.h"
#include "screens/readingwindow.h"
#include "screens/warpedreading.h"
#include "settings/readmarks.h"
#include "settings/settingsroutines.h"
#include "support/readerfixture.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <QApplication>

namespace {

using Clock = std::chrono::steady_clock;

// Ten lines of a busy scene: pictures change at every stop, a message is
// read past and two wait. A tenth of the scenes bring a new background.
QStringList chapterLines(int lineCount)
{
    QStringList lines;
    for (int scene = 0; lines.size() < lineCount; ++scene) {
        lines << (scene % 10 == 0 ? QStringLiteral("3,1") : QStringLiteral("4,0")) << QStringLiteral("B,1,2,3")
              << QStringLiteral("5,1") << QStringLiteral("7,-2") << QStringLiteral("9,1,,地の文がここに続きます。")
              << QStringLiteral("8,2,カイル,台詞の一行目です。,二行目もあります。") << QStringLiteral("6,3")
              << QStringLiteral("8,1,＠,もう一つの言葉。") << QStringLiteral("E") << QStringLiteral("2,step.wav");
    }
    lines = lines.mid(0, lineCount - 1);
    lines << QStringLiteral("8,3,カイル,最後の言葉。");
    return lines;
}

struct RollbackRig {
    TestProgram test;
    std::unique_ptr<ReadingWindow> form;
    size_t lastEntry { 0 };

    explicit RollbackRig(int lineCount)
    {
        FormWindow::installKeyPreview();
        test.useStageMaskColor();
        writeChapter(test, 1, chapterLines(lineCount));
        writePicture(test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
        for (const char *name : { "img/ed01", "img/ed02", "img/ed03" })
            writePicture(test, QString::fromLatin1(name), QSize(200, 400), QColor(200, 60, 90));
        // Changed long ago, as a story's files are: the checkpoints then
        // hold by the chapter file's stamp, without a second read of it.
        dateStoryBack(test);
        resetSettings(test.settings());
        test.settings().typingSpeed = 3;
        test.settings().currentChapter = 1;
        form = std::make_unique<ReadingWindow>(test.program);
        form->load();
        // Read to the last stop unseen, which is quick; the window is then
        // shown as it is when the reader goes back.
        StoryDriver(form->engine(), test.timers, StoryDriver::Scope::OneChapter).run([&](const ReadingStop &stop) {
            return stop.line < lineCount;
        });
        form->show();
        lastEntry = form->comforts().historyPanel().history().entries().size() - 1;
    }
};

// With checkpoints (the reading's own, taken as it was read) and without
// (every replay from the chapter's first line, as when the file changed).
void BM_GoBackToTheLastStop(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    const bool checkpoints = state.range(1) != 0;
    RollbackRig rig(lineCount);
    const QString path = rig.test.storyDir.filePath(QStringLiteral("dat/r01"));
    if (rig.form->engine().lastStop().line != lineCount) {
        state.SkipWithError("the reading did not reach the last stop");
        return;
    }
    double rollbackSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        if (!checkpoints)
            rig.form->comforts().goingBack().forgetCheckpoints();
        const Clock::time_point start = Clock::now();
        rig.form->comforts().goingBack().goBackTo(rig.lastEntry);
        QApplication::processEvents();
        const Clock::time_point rebuilt = Clock::now();
        bareRead(path);
        const Clock::time_point read = Clock::now();
        rollbackSeconds += std::chrono::duration<double>(rebuilt - start).count();
        bareSeconds += std::chrono::duration<double>(read - rebuilt).count();
        state.SetIterationTime(std::chrono::duration<double>(rebuilt - start).count());
    }
    if (rig.form->engine().lastStop().line != lineCount || !rig.test.errors.errors.empty())
        state.SkipWithError("going back did not end at the last stop");
    state.counters["bare_ms"] = 1000.0 * bareSeconds / double(state.iterations());
    state.counters["history_kb"] = double(rig.form->comforts().historyPanel().history().textBytes()) / 1024.0;
    state.counters["ratio"] = bareSeconds > 0 ? rollbackSeconds / bareSeconds : 0;
    state.counters["checkpoints"] = double(rig.form->comforts().goingBack().checkpoints().size());
    state.counters["spacing"] = double(rig.form->comforts().goingBack().checkpoints().spacing());
    state.counters["checkpoint_mib"]
        = double(rig.form->comforts().goingBack().checkpoints().pictureBytes()) / (1024.0 * 1024.0);
}
// The replay of a live reload: the chapter file edited near its end, after
// the reading reached its last stop, and the window rebuilt there from the
// file as it is now. The checkpoints before the edit still hold; the file is
// read again up to them to tell, and the replay starts at the last of them.
// Each iteration makes an edit of its own.
void BM_ReplayAfterAnEdit(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    RollbackRig rig(lineCount);
    const QString path = rig.test.storyDir.filePath(QStringLiteral("dat/r01"));
    QStringList lines = chapterLines(lineCount);
    double replaySeconds = 0;
    double bareSeconds = 0;
    bool landed = true;
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lines[lineCount - 3] = QStringLiteral("8,1,＠,書き直した言葉、その%1。").arg(++edit);
        writeChapter(rig.test, 1, lines);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        landed = rig.form->comforts().goingBack().replayChapterTo(1, lineCount) && landed;
        QApplication::processEvents();
        const Clock::time_point rebuilt = Clock::now();
        bareRead(path);
        const Clock::time_point read = Clock::now();
        landed = landed && rig.form->engine().lastStop().line == lineCount;
        replaySeconds += std::chrono::duration<double>(rebuilt - start).count();
        bareSeconds += std::chrono::duration<double>(read - rebuilt).count();
        state.SetIterationTime(std::chrono::duration<double>(rebuilt - start).count());
    }
    if (!landed || !rig.test.errors.errors.empty())
        state.SkipWithError("the replay did not end at the last stop");
    state.counters["bare_ms"] = 1000.0 * bareSeconds / double(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? replaySeconds / bareSeconds : 0;
    state.counters["checkpoints"] = double(rig.form->comforts().goingBack().checkpoints().size());
}
BENCHMARK(BM_ReplayAfterAnEdit)->Arg(100000)->ArgName("lines")->UseManualTime()->Unit(benchmark::kMillisecond);

// The two replays that no checkpoint can shorten, since each starts a
// reading of the chapter from nothing: --warp to the chapter's last stop (a
// new reading window each time), and End at the chapter's first message,
// back to where an earlier session stopped, at its last message. Each is
// held against a bare read of the same file.
void BM_WarpToTheLastStop(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    RollbackRig rig(lineCount);
    const QString path = rig.test.storyDir.filePath(QStringLiteral("dat/r01"));
    double warpSeconds = 0;
    double bareSeconds = 0;
    bool landed = true;
    for (auto _ : state) {
        HeadlessProgram plain(rig.test.storyPath());
        ReadingWindow warped(plain.program);
        const Clock::time_point start = Clock::now();
        startWarpedReading(warped, plain.program, WarpPoint { 1, lineCount });
        QApplication::processEvents();
        const Clock::time_point shown = Clock::now();
        bareRead(path);
        const Clock::time_point read = Clock::now();
        landed = landed && warped.engine().lastStop().line == lineCount;
        warpSeconds += std::chrono::duration<double>(shown - start).count();
        bareSeconds += std::chrono::duration<double>(read - shown).count();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    if (!landed)
        state.SkipWithError("the warp did not land on the last stop");
    state.counters["bare_ms"] = 1000.0 * bareSeconds / double(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? warpSeconds / bareSeconds : 0;
}
BENCHMARK(BM_WarpToTheLastStop)->Arg(100000)->ArgName("lines")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GoOnFromLastTime(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    RollbackRig rig(lineCount);
    rig.test.useReadMarks();
    // The rig's reading kept no marks; one that is closed at the last stop
    // leaves its place behind.
    {
        ReadingWindow earlier(rig.test.program);
        earlier.load();
        StoryDriver(earlier.engine(), rig.test.timers, StoryDriver::Scope::OneChapter)
            .run([&](const ReadingStop &stop) { return stop.line < lineCount; });
        earlier.unload();
    }
    const QString path = rig.test.storyDir.filePath(QStringLiteral("dat/r01"));
    double resumeSeconds = 0;
    double bareSeconds = 0;
    bool resumed = true;
    for (auto _ : state) {
        rig.test.settings().currentChapter = 1;
        ReadingWindow window(rig.test.program);
        window.load();
        window.show();
        StoryDriver(window.engine(), rig.test.timers, StoryDriver::Scope::OneChapter).run([](const ReadingStop &) {
            return false;
        });
        const Clock::time_point start = Clock::now();
        resumed = window.comforts().resume().goOnFromLastTime() && resumed;
        QApplication::processEvents();
        const Clock::time_point shown = Clock::now();
        bareRead(path);
        const Clock::time_point read = Clock::now();
        resumed = resumed && window.engine().lastStop().line == lineCount;
        resumeSeconds += std::chrono::duration<double>(shown - start).count();
        bareSeconds += std::chrono::duration<double>(read - shown).count();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        window.unload();
    }
    if (!resumed || !rig.test.errors.errors.empty())
        state.SkipWithError("End did not take the reading to the last stop");
    state.counters["bare_ms"] = 1000.0 * bareSeconds / double(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? resumeSeconds / bareSeconds : 0;
}
BENCHMARK(BM_GoOnFromLastTime)->Arg(100000)->ArgName("lines")->UseManualTime()->Unit(benchmark::kMillisecond);

// The history of the same reading laid out and shown, as the reader opens it.
void BM_OpenTheHistory(benchmark::State &state)
{
    RollbackRig rig(int(state.range(0)));
    ReadingComforts &comforts = rig.form->comforts();
    for (auto _ : state) {
        comforts.historyPanel().open();
        QApplication::processEvents();
        comforts.historyPanel().close();
    }
    state.counters["entries"] = double(comforts.historyPanel().history().entries().size());
}
BENCHMARK(BM_OpenTheHistory)->Arg(100000)->Unit(benchmark::kMillisecond);

// A live reload's dry run of the chapter after an edit near its end, which
// finds the stops of the new text and its first fault: from the last point
// of the dry run before (points 1), or from the chapter's first line as
// every dry run went before (points 0).
void BM_DryRunAfterAnEdit(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    const bool fromPoints = state.range(1) != 0;
    RollbackRig rig(lineCount);
    const QString folder = rig.test.storyDir.path();
    const QString path = rig.test.storyDir.filePath(QStringLiteral("dat/r01"));
    QStringList lines = chapterLines(lineCount);
    ChapterDryRunner runner;
    const size_t stopCount = runner.run(folder, 1, kDefaultHeroName).stops.size();
    double runSeconds = 0;
    double bareSeconds = 0;
    bool whole = true;
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lines[lineCount - 3] = QStringLiteral("8,1,＠,書き直した言葉、その%1。").arg(++edit);
        writeChapter(rig.test, 1, lines);
        if (!fromPoints)
            runner.forget();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const ChapterDryRun run = runner.run(folder, 1, kDefaultHeroName);
        const Clock::time_point ran = Clock::now();
        bareRead(path);
        const Clock::time_point read = Clock::now();
        whole = whole && !run.fault && run.stops.size() == stopCount && (runner.lastRunFrom() > 0) == fromPoints;
        runSeconds += std::chrono::duration<double>(ran - start).count();
        bareSeconds += std::chrono::duration<double>(read - ran).count();
        state.SetIterationTime(std::chrono::duration<double>(ran - start).count());
    }
    if (!whole)
        state.SkipWithError("the dry run did not find every stop, or did not start where it should");
    state.counters["bare_ms"] = 1000.0 * bareSeconds / double(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? runSeconds / bareSeconds : 0;
}
BENCHMARK(BM_DryRunAfterAnEdit)
    ->ArgsProduct({ { 100000 }, { 1, 0 } })
    ->ArgNames({ "lines", "points" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GoBackToTheLastStop)
    ->ArgsProduct({ { 1000, 100000 }, { 1, 0 } })
    ->ArgNames({ "lines", "checkpoints" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
