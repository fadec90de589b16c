// The storyboard on a long chapter made of the demo story's first chapter
// repeated: its pictures encoded on several cores at the fast level, against
// the same run with one encoder at Qt's default level, side by side in one
// run. The written pictures of the two runs must decode to the same pixels.

#include "benchmain.h"
#include "longdemostory.h"
#include "tools/storyboard/storyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 600;

double runSeconds(const QString &story, const QString &out, int threads, int quality, int &stops)
{
    StoryboardOptions options;
    options.storyFolder = story;
    options.outFolder = out;
    options.chapter = 1;
    options.encodingThreads = threads;
    options.pngQuality = quality;
    const auto start = Clock::now();
    const StoryboardResult result = Storyboard(options).run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.failure.isEmpty() || result.error)
        qFatal("the storyboard failed");
    stops = result.stopCount;
    return seconds;
}

// The manual time is the parallel run's; the single encoder's run of the
// same iterations is a counter beside it, and speedup their quotient.
void BM_StoryboardStops(benchmark::State &state)
{
    LongDemoStory story(QStringLiteral("dat/r01"), kLines, LongDemoStory::Files::AsCopied);
    QTemporaryDir fast;
    QTemporaryDir single;
    double fastSeconds = 0;
    double singleSeconds = 0;
    int stops = 0;
    for (auto _ : state) {
        const double seconds = runSeconds(story.path(), fast.path(), 0, 80, stops);
        state.SetIterationTime(seconds);
        fastSeconds += seconds;
        state.PauseTiming();
        singleSeconds += runSeconds(story.path(), single.path(), 1, -1, stops);
        state.ResumeTiming();
    }
    qint64 fastBytes = 0;
    qint64 singleBytes = 0;
    for (const QString &name : QDir(fast.path()).entryList({ QStringLiteral("stop-*.png") })) {
        const QString a = QDir(fast.path()).filePath(name);
        const QString b = QDir(single.path()).filePath(name);
        fastBytes += QFileInfo(a).size();
        singleBytes += QFileInfo(b).size();
        if (QImage(a) != QImage(b))
            state.SkipWithError("the pictures of the two runs differ");
    }
    const double n = double(state.iterations());
    state.counters["stops"] = stops;
    state.counters["stops_per_s"] = stops * n / fastSeconds;
    state.counters["single_stops_per_s"] = stops * n / singleSeconds;
    state.counters["speedup"] = singleSeconds / fastSeconds;
    state.counters["size_ratio"] = double(fastBytes) / double(singleBytes);
}
BENCHMARK(BM_StoryboardStops)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
