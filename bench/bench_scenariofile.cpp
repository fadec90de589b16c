// The line reader's throughput on a large CP932 chapter, against Qt's own
// CP932 converter decoding the whole file at once and against splitting the
// bytes into lines without decoding them: the floor that the reader's
// piecewise reading and its own double-byte table are held against.

#include "benchmain.h"
#include "story/scenariofile.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// About 8 MB of story lines as a chapter holds them: messages, pictures,
// characters and pauses, with half-width katakana and the NEC extensions
// among the text. CR LF line ends, as stories made on Windows have them.
struct LargeChapter {
    QTemporaryDir dir;
    QString path;
    qint64 bytes { 0 };

    LargeChapter()
    {
        const QStringList lines {
            QStringLiteral("8,2,＠,……今夜も、月がきれいだ。ｶﾀｶﾅも①②③も混ざる。"),
            QStringLiteral("3,12"),
            QStringLiteral("B,1,120,45,300"),
            QStringLiteral("9,1,ミレイユ,＠兄さま！　こんなところにいらしたのですね。,夜風はお体に障りますわ。"),
            QStringLiteral("6,-45"),
            QStringLiteral("0,3"),
            QStringLiteral("' 注釈の行は読まれるだけで何もしない"),
        };
        QByteArray block;
        for (const QString &line : lines)
            block += encodeCp932(line) + "\r\n";
        QByteArray content;
        while (content.size() < 8 * 1024 * 1024)
            content += block;
        path = dir.filePath(QStringLiteral("r01"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write the chapter");
        bytes = content.size();
    }
};

LargeChapter &chapter()
{
    static LargeChapter large;
    return large;
}

void BM_ScenarioFileReadLines(benchmark::State &state)
{
    LargeChapter &large = chapter();
    qsizetype characters = 0;
    for (auto _ : state) {
        ScenarioFile file;
        file.open(large.path);
        while (!file.atEnd())
            characters += file.readLine().size();
    }
    benchmark::DoNotOptimize(characters);
    state.SetBytesProcessed(state.iterations() * large.bytes);
}
BENCHMARK(BM_ScenarioFileReadLines)->Unit(benchmark::kMillisecond);

void BM_QtConverterWholeFile(benchmark::State &state)
{
    LargeChapter &large = chapter();
    for (auto _ : state) {
        QFile file(large.path);
        file.open(QIODevice::ReadOnly);
        QStringDecoder decoder("windows-31j");
        const QString text = decoder.decode(file.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * large.bytes);
}
BENCHMARK(BM_QtConverterWholeFile)->Unit(benchmark::kMillisecond);

void BM_SplitLinesOnly(benchmark::State &state)
{
    LargeChapter &large = chapter();
    qsizetype lines = 0;
    for (auto _ : state) {
        QFile file(large.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        for (const QByteArray &line : bytes.split('\n'))
            lines += line.size() > 0;
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(state.iterations() * large.bytes);
}
BENCHMARK(BM_SplitLinesOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
