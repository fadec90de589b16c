// The checker on a long chapter made of the demo story's first chapter
// repeated, against reading the same lines with the line reader alone, in
// the same run: the checker's cost is its quotient, per line.

#include "benchmain.h"
#include "longdemostory.h"
#include "story/scenariocommand.h"
#include "story/scenariofile.h"
#include "tools/check/storychecker.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <QApplication>
#include <QDir>

namespace {

using Clock = std::chrono::steady_clock;

// Lines in the chapter; the demo chapter is repeated until it has them.
constexpr int kLines = 20000;

LongDemoStory &story()
{
    static LongDemoStory instance(QStringLiteral("dat/r00"), kLines, LongDemoStory::Files::Old);
    return instance;
}

// The yardstick: the chapter's lines read and parsed, nothing carried out.
double readLinesSeconds(const QString &chapter)
{
    const auto start = Clock::now();
    ScenarioFile file;
    file.open(chapter);
    while (!file.atEnd()) {
        const ScenarioCommand command = ScenarioCommand::parse(file.readLine());
        benchmark::DoNotOptimize(command.kind());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The manual time is the check's; the bare reading of the same iterations
// is a counter beside it, and ratio is their quotient.
void BM_CheckStory(benchmark::State &state)
{
    LongDemoStory &s = story();
    const QString chapter = QDir(s.path()).filePath(QStringLiteral("dat/r00"));
    double checks = 0;
    double readings = 0;
    size_t findings = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        findings = StoryChecker(s.path()).run().size();
        const double check = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(check);
        checks += check;
        state.PauseTiming();
        readings += readLinesSeconds(chapter);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["lines"] = s.lines();
    state.counters["findings"] = double(findings);
    state.counters["check_us_per_line"] = checks / n / s.lines() * 1e6;
    state.counters["read_us_per_line"] = readings / n / s.lines() * 1e6;
    state.counters["ratio"] = checks / readings;
}
BENCHMARK(BM_CheckStory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
