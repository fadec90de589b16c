// veldrana-storyboard: plays a story with the reader's own reading window,
// unseen and without pauses or sounds, and writes a picture of the window
// at every stop, a transcript of the stops and a contact sheet to open in
// a browser. With --compare OLD it also writes changes.html, what changed
// against an earlier storyboard. Exit status 0 when the story was played to
// its end (and, with --compare, no stop changed), 3 when stops changed, 1
// when a run-time error ended it or the output could not be written, 2 for
// a bad invocation.

#include "harness/headlessprogram.h"
#include "os/programheap.h"
#include "tools/storyboard/storyboard.h"
#include "tools/storyboard/storyboardcompare.h"
#include "tools/toolcommandline.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitChanged = 3;

} // namespace

int main(int argc, char **argv)
{
    // The pictures are encoded on other threads and their images freed there.
    setUpProgramHeap();
    useOffscreenPlatformUnlessChosen();

    ToolCommandLine commandLine;
    commandLine.setDescription(
        QStringLiteral("Plays the story with the reader's own engine in a window nobody sees, and\n"
                       "writes into DIR a PNG of the reading window at every stop (stop-0001.png, ...),\n"
                       "transcript.jsonl with one JSON object per stop, and index.html, a contact sheet\n"
                       "of all stops. Pauses are skipped, sounds are recorded, the name question is\n"
                       "answered with NAME and the settings dialog is closed unchanged; the settings\n"
                       "live in a temporary store, never the user's."));
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("The folder to write into (made if missing)."), QStringLiteral("DIR"));
    const QCommandLineOption chapterOption(QStringLiteral("chapter"),
        QStringLiteral("Play only chapter N, 0 (prologue) to 5 (epilogue); default: all, from the prologue on."),
        QStringLiteral("N"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
        QStringLiteral("The answer to the name question (default: %1).").arg(kDefaultHeroName), QStringLiteral("NAME"),
        kDefaultHeroName);
    commandLine.addOption(outOption);
    commandLine.addOption(chapterOption);
    commandLine.addOption(nameOption);
    const QCommandLineOption compareOption(QStringLiteral("compare"),
        QStringLiteral("Also write changes.html: the stops changed, added and removed since the "
                       "storyboard in OLD. Exit status 3 when there are any."),
        QStringLiteral("OLD"));
    commandLine.addOption(compareOption);
    const QCommandLineParser &parser = commandLine.parser();

    ApplicationArguments arguments = commandLine.applicationArguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    app.setApplicationName(QStringLiteral("veldrana-storyboard"));

    if (const std::optional<int> answered = commandLine.parse(argc, argv))
        return *answered;
    if (commandLine.hasSeveralStoryFolders())
        return commandLine.usageError(QStringLiteral("one story folder at most"));
    if (!parser.isSet(outOption) || parser.value(outOption).isEmpty())
        return commandLine.usageError(QStringLiteral("--out DIR is required"));

    StoryboardOptions options;
    options.storyFolder = commandLine.storyFolder();
    if (!QFileInfo(options.storyFolder).isDir())
        return commandLine.usageError(QStringLiteral("%1 is not a folder").arg(options.storyFolder));
    options.storyFolder = QDir(options.storyFolder).absolutePath();
    options.outFolder = QDir(parser.value(outOption)).absolutePath();
    options.heroName = parser.value(nameOption);
    QString compareFolder;
    if (parser.isSet(compareOption)) {
        compareFolder = QDir(parser.value(compareOption)).absolutePath();
        if (!QFileInfo(compareFolder).isDir())
            return commandLine.usageError(QStringLiteral("--compare: %1 is not a folder").arg(compareFolder));
        // The run clears the pictures of the folder it writes into; a link
        // to it, or a path through one, is the same folder.
        const QString outCanonical = QFileInfo(options.outFolder).canonicalFilePath();
        if (QDir::cleanPath(compareFolder) == QDir::cleanPath(options.outFolder)
            || (!outCanonical.isEmpty() && QFileInfo(compareFolder).canonicalFilePath() == outCanonical))
            return commandLine.usageError(QStringLiteral("--compare needs a folder other than --out"));
    }
    if (parser.isSet(chapterOption)) {
        bool ok = false;
        const int chapter = parser.value(chapterOption).toInt(&ok);
        if (!ok || chapter < 0 || chapter > 5)
            return commandLine.usageError(QStringLiteral("--chapter takes a number from 0 to 5"));
        options.chapter = chapter;
    }

    // The old storyboard is read before the new one is written, so that one
    // that cannot be compared with is told at once.
    std::vector<RecordedStop> oldStops;
    if (!compareFolder.isEmpty()) {
        QString problem;
        std::optional<std::vector<RecordedStop>> stops = readTranscript(compareFolder, &problem);
        if (!stops) {
            printText(stderr, QStringLiteral("veldrana-storyboard: ") + problem + QLatin1Char('\n'));
            return kExitFailed;
        }
        oldStops = std::move(*stops);
    }

    const StoryboardResult result = Storyboard(options).run();
    // The stops are counted only when they were all written: a board that
    // could not be is told by its failure alone.
    if (result.failure.isEmpty())
        printText(stdout,
            QStringLiteral("%1 stops written to %2\n").arg(QString::number(result.stopCount), options.outFolder));
    if (result.error) {
        // The reader's own report: the fault, and the file, line and text.
        printText(stderr, QStringLiteral("veldrana-storyboard: ") + result.error->report() + QLatin1Char('\n'));
    }
    if (!result.failure.isEmpty())
        printText(stderr, QStringLiteral("veldrana-storyboard: ") + result.failure + QLatin1Char('\n'));
    if (result.error || !result.failure.isEmpty())
        return kExitFailed;
    if (!compareFolder.isEmpty()) {
        const StoryboardComparison comparison = compareStoryboards(compareFolder, oldStops, options.outFolder);
        if (!comparison.failure.isEmpty()) {
            printText(stderr, QStringLiteral("veldrana-storyboard: ") + comparison.failure + QLatin1Char('\n'));
            return kExitFailed;
        }
        printText(stdout,
            QStringLiteral("%1 (%2)\n")
                .arg(comparison.summary(), QDir(options.outFolder).filePath(QStringLiteral("changes.html"))));
        return comparison.hasChanges() ? kExitChanged : kExitDone;
    }
    return kExitDone;
}
