// The checker on a long chapter made of the demo story's first chapter
// repeated, against reading the same lines with the line reader alone, in
// the same run: the checker's cost is its quotient, per line.

#include "benchmain.h"
#include "engine/scenariocommand.h"
#include "platform/scenariofile.h"
#include "tools/check/storychecker.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;

// Lines in the chapter; the demo chapter is repeated until it has them.
constexpr int kLines = 20000;

// A story folder with the demo's pictures and sounds, and a prologue of
// kLines lines taken from the demo's first chapter (its header once).
struct LongStory {
    QTemporaryDir folder;
    int lines { 0 };

    LongStory()
    {
        const QDir demo(QStringLiteral(VELDRANA_SOURCE_DIR "/demo"));
        QDir out(folder.path());
        for (const QString &sub : { QStringLiteral("img"), QStringLiteral("snd"), QStringLiteral("dat") }) {
            out.mkpath(sub);
            if (sub == u"dat")
                continue;
            for (const QString &name : QDir(demo.filePath(sub)).entryList(QDir::Files)) {
                const QString copy = out.filePath(sub + u'/' + name);
                QFile::copy(demo.filePath(sub + u'/' + name), copy);
                // A story's files as an author has them: not changed in the
                // last seconds.
                QFile file(copy);
                if (!file.open(QIODevice::ReadWrite)
                    || !file.setFileTime(
                        QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
                    qFatal("cannot date %s", qPrintable(copy));
            }
        }
        QFile source(demo.filePath(QStringLiteral("dat/r01")));
        if (!source.open(QIODevice::ReadOnly))
            qFatal("cannot read the demo chapter");
        const QList<QByteArray> demoLines = source.readAll().split('\n');
        QByteArray chapter;
        // The header (the first line) once, then the body over and over.
        chapter += demoLines.front() + "\r\n";
        ++lines;
        while (lines < kLines) {
            for (qsizetype i = 1; i < demoLines.size() && lines < kLines; ++i) {
                QByteArray line = demoLines[i];
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty())
                    continue;
                chapter += line + "\r\n";
                ++lines;
            }
        }
        QFile target(out.filePath(QStringLiteral("dat/r00")));
        if (!target.open(QIODevice::WriteOnly) || target.write(chapter) != chapter.size())
            qFatal("cannot write the long chapter");
    }

    QString path() const { return folder.path(); }
};

LongStory &story()
{
    static LongStory instance;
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
    LongStory &s = story();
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
    state.counters["lines"] = s.lines;
    state.counters["findings"] = double(findings);
    state.counters["check_us_per_line"] = checks / n / s.lines * 1e6;
    state.counters["read_us_per_line"] = readings / n / s.lines * 1e6;
    state.counters["ratio"] = checks / readings;
}
BENCHMARK(BM_CheckStory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
