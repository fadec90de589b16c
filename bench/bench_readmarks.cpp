// The read marks of a story of 100,000 messages: the size of their file, the
// time to load it, to look every message up and to mark a new one read (a
// whole durable write). Each is held against reading the story's chapter
// file itself (the lines read and parsed, nothing carried out), measured in
// the same iterations; the ratio of the two is reported as "ratio".

#include "benchmain.h"
#include "settings/readmarks.h"
#include "support/readerfixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;

struct MarksRig {
    QTemporaryDir folder;
    QString chapterPath;
    QString marksPath;
    QString lockPath;
    QStringList bodies; // every message's speaker and lines, as written

    explicit MarksRig(int messageCount)
    {
        QStringList lines;
        for (int i = 0; i < messageCount; ++i) {
            const QString body = QStringLiteral("カイル,台詞の一行目です、%1。,二行目もあります。").arg(i);
            lines << QStringLiteral("8,2,") + body;
            bodies << body;
        }
        chapterPath = folder.filePath(QStringLiteral("r01"));
        QFile chapter(chapterPath);
        if (chapter.open(QIODevice::WriteOnly))
            chapter.write(scenarioBytes(lines));
        chapter.close();
        marksPath = folder.filePath(QStringLiteral("mirvane.readmarks"));
        lockPath = folder.filePath(QStringLiteral("mirvane.ini.lock"));
        // Every message read: the largest the file of this story becomes.
        ReadMarks::Content content;
        for (const QString &body : bodies)
            content.keys.push_back(ReadMarks::keyOf(1, body));
        std::sort(content.keys.begin(), content.keys.end());
        content.keys.erase(std::unique(content.keys.begin(), content.keys.end()), content.keys.end());
        content.places[1] = ReadMarks::Place { messageCount / 2, content.keys.front() };
        QFile marks(marksPath);
        if (marks.open(QIODevice::WriteOnly))
            marks.write(ReadMarks::toBytes(content));
    }

    void setCounters(benchmark::State &state, double seconds, double bareSeconds) const
    {
        const double iterations = double(state.iterations());
        state.counters["marks_kb"] = double(QFileInfo(marksPath).size()) / 1024.0;
        state.counters["chapter_kb"] = double(QFileInfo(chapterPath).size()) / 1024.0;
        state.counters["bare_ms"] = 1000.0 * bareSeconds / iterations;
        state.counters["ratio"] = bareSeconds > 0 ? seconds / bareSeconds : 0;
    }
};

// Times work, then a bare read of the chapter, in each iteration; returns
// the seconds that the work took in all.
template <typename Work> double measure(benchmark::State &state, const MarksRig &rig, Work &&work)
{
    double seconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        work();
        const Clock::time_point done = Clock::now();
        bareRead(rig.chapterPath);
        const Clock::time_point read = Clock::now();
        seconds += std::chrono::duration<double>(done - start).count();
        bareSeconds += std::chrono::duration<double>(read - done).count();
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    }
    rig.setCounters(state, seconds, bareSeconds);
    return seconds;
}

void BM_LoadTheMarks(benchmark::State &state)
{
    const MarksRig rig(int(state.range(0)));
    size_t count = 0;
    measure(state, rig, [&] {
        ReadMarks marks(rig.marksPath, rig.lockPath);
        marks.load();
        count = marks.count();
    });
    if (count != size_t(rig.bodies.size()))
        state.SkipWithError("the marks did not load");
}
BENCHMARK(BM_LoadTheMarks)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every message of the chapter keyed and looked up, as skipping over all of
// them does; "per_message_ns" is one message's share.
void BM_LookUpEveryMessage(benchmark::State &state)
{
    const MarksRig rig(int(state.range(0)));
    ReadMarks marks(rig.marksPath, rig.lockPath);
    marks.load();
    qsizetype read = 0;
    const double seconds = measure(state, rig, [&] {
        read = 0;
        for (const QString &body : rig.bodies)
            read += marks.isRead(ReadMarks::keyOf(1, body));
    });
    if (read != rig.bodies.size())
        state.SkipWithError("a message read was not found");
    state.counters["per_message_ns"] = 1e9 * seconds / double(state.iterations()) / double(rig.bodies.size());
}
BENCHMARK(BM_LookUpEveryMessage)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One new message marked read in a file of all the others: the whole file
// written, synced and renamed under the lock.
void BM_MarkANewMessage(benchmark::State &state)
{
    const MarksRig rig(int(state.range(0)));
    ReadMarks marks(rig.marksPath, rig.lockPath);
    marks.load();
    ReadMarks::Key next = 1;
    measure(state, rig, [&] {
        while (marks.isRead(next))
            ++next;
        marks.markRead(next);
    });
}
BENCHMARK(BM_MarkANewMessage)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A waiting message reached as a reading reaches it: a new message marked
// read and kept as the place in one write, which is what each step of a
// first reading costs ("new"), and a message read before, whose place alone
// moves ("read"). Both are one write, as marking a new message alone is.
void BM_ReachAMessage(benchmark::State &state)
{
    const bool newMessages = state.range(1) != 0;
    const MarksRig rig(int(state.range(0)));
    ReadMarks marks(rig.marksPath, rig.lockPath);
    marks.load();
    ReadMarks::Key next = 1;
    int line = 1;
    qsizetype body = 0;
    measure(state, rig, [&] {
        ++line;
        if (newMessages) {
            while (marks.isRead(next))
                ++next;
            marks.markReadAt(1, ReadMarks::Place { line, next });
        } else {
            body = (body + 1) % rig.bodies.size();
            marks.markReadAt(1, ReadMarks::Place { line, ReadMarks::keyOf(1, rig.bodies[body]) });
        }
    });
    state.SetLabel(newMessages ? "new" : "read");
}
BENCHMARK(BM_ReachAMessage)->Args({ 100000, 1 })->Args({ 100000, 0 })->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
