#pragma once

#include "harness/headlessprogram.h"
#include "os/programheap.h"
#include "story/scenariocommand.h"
#include "story/scenariofile.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QString>

// The main() of a benchmark program: an application object of the given
// kind (a window system one on the offscreen platform unless another is
// chosen), then Google Benchmark's own steps. The memory is set up as the
// reader sets it up.
template <typename Application> int runBenchmarks(int argc, char **argv)
{
    setUpProgramHeap();
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The yardstick of the benchmarks that read a chapter: every line of the
// file read and parsed, nothing carried out.
inline void bareRead(const QString &path)
{
    ScenarioFile file;
    file.open(path);
    int commands = 0;
    while (!file.atEnd())
        commands += ScenarioCommand::parse(file.readLine()).kind() != ScenarioCommand::Kind::Nothing;
    file.close();
    benchmark::DoNotOptimize(commands);
}
