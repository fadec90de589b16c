#include "engine/warppoint.h"
#include "forms/formwindow.h"
#include "forms/zoomplacement.h"
#include "harness/chapterdryrun.h"
#include "media/qtsoundplayer.h"
#include "media/speechdispatcherspeech.h"
#include "os/endsignals.h"
#include "os/programfolder.h"
#include "os/programheap.h"
#include "os/reporttext.h"
#include "program/commandline.h"
#include "program/program.h"
#include "program/qtservices.h"
#include "program/readerapplication.h"
#include "screens/livestory.h"
#include "screens/readingwindow.h"
#include "screens/skipwhileheld.h"
#include "screens/titlemenu.h"
#include "screens/warpedreading.h"
#include "settings/readmarks.h"
#include "settings/settingsstore.h"
#include "settings/storystore.h"
#include "settings/windowzoom.h"

#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The zoom lowered, for this start only, to the largest factor at which the
// reading window fits the free space of the screen the windows open on, as
// full screen fits its factor to the screen; the factor remembered stays.
int fittedToScreen(int factor)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return factor;
    const QSize area = screen->availableGeometry().size();
    const int fitting = fittingZoom(factor, area, ReadingWindow::kClientSize);
    if (fitting < factor) {
        const QSize window = ReadingWindow::kClientSize * factor;
        std::fprintf(stderr,
            "veldrana: at a zoom of %d the reading window (%d × %d) does not fit the screen (%d × %d): "
            "it is shown at a zoom of %d\n",
            factor, window.width(), window.height(), area.width(), area.height(), fitting);
    }
    return fitting;
}

} // namespace

int main(int argc, char **argv)
{
    setUpProgramHeap();
    ReaderCommandLine commandLine;
    if (const std::optional<int> status = commandLine.answerBeforeStart(argc, argv))
        return *status;
    ApplicationArguments arguments(argc, argv, commandLine.options());
    ReaderApplication app(arguments.count(), arguments.values());
    if (const std::optional<int> status = commandLine.check(QCoreApplication::arguments()))
        return *status;
    if (const QString problem = unrepresentableArgumentProblem(argc, argv); !problem.isEmpty()) {
        printReport(stderr, QStringLiteral("veldrana: %1\n").arg(problem));
        return 2;
    }

    // The program's own parts lie beside it, and so does its story unless
    // another is given; without a folder to look in there is nothing to
    // read, and no other folder may stand in for it.
    const ProgramFolder folder = runningProgramFolder();
    if (!folder.isUsable()) {
        printReport(stderr, QStringLiteral("veldrana: %1\n").arg(folder.problem));
        QMessageBox::critical(nullptr, QStringLiteral("Veldrana"), folder.problem);
        return 1;
    }
    const QString storyFolder = commandLine.storyFolder().isEmpty()
        ? folder.path
        : QDir::cleanPath(QDir(commandLine.storyFolder()).absolutePath());
    if (!QFileInfo(storyFolder).isDir()) {
        printReport(stderr, QStringLiteral("veldrana: %1 is not a folder\n").arg(commandLine.storyFolder()));
        return 2;
    }
    std::optional<WarpPoint> warp;
    if (!commandLine.warp().isEmpty()) {
        QString problem;
        warp = WarpPoint::parse(commandLine.warp(), storyFolder, &problem);
        if (!warp) {
            printReport(stderr, QStringLiteral("veldrana: --warp %1: %2\n").arg(commandLine.warp(), problem));
            return 2;
        }
    }

    // A warped reading keeps its progress in a store that ends with it.
    std::optional<QTemporaryDir> warpStoreFolder;
    if (warp)
        warpStoreFolder.emplace();
    SettingsStore store(
        warp ? warpStoreFolder->filePath(QStringLiteral("mirvane.ini")) : storeFilePathFor(storyFolder, folder.path));
    store.clearLeftovers();
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    sound.setSkipKey(&SkipWhileHeld::skipKeyHeldNow);
    Program program;
    program.services = makeProgramServices(storyFolder, &sound, &store);
    program.dialogs = makeProgramDialogs();
    store.setFailureNotice(program.services.notice);
    ReadMarks readMarks(ReadMarks::filePathFor(store.filePath()), store.lockFilePath());
    readMarks.setFailureNotice(program.services.notice);
    readMarks.load();
    program.services.readMarks = &readMarks;
    program.windowedZoom = fittedToScreen(windowZoomFor(commandLine.zoom(), store));
    program.messagesToClipboard = commandLine.messagesToClipboard();
    SpeechDispatcherSpeech speech;
    program.services.speech = &speech;
    app.setErrorReporter(program.services.errors);
    // Every window closes, the dialogs too, as at a close request, and the
    // windows are destroyed as the program unwinds.
    endOnSystemSignals(app, &FormWindow::closeAllForProgramEnd);
    // The author's live reading reads each chapter through unseen at every
    // save, with the same unseen reading the checker uses.
    ChapterDryRunner dryRuns;
    std::optional<LiveStory> live;
    if (commandLine.live()) {
        live.emplace(program, dryRuns);
        program.live = &*live;
        // A fault met while reading on waits for the fix instead of ending
        // the program.
        program.services.errors = &live->faultReporter();
        if (!live->listen())
            std::fprintf(stderr, "veldrana: another live reading of this story takes the editor's requests\n");
    }

    if (warp) {
        ReadingWindow reading(program);
        QObject::connect(&reading, &FormWindow::unloaded, &app, &QCoreApplication::quit);
        // Started from the event loop: a fault on the way opens the error box
        // there, where an end signal can still close it.
        QTimer::singleShot(0, &reading, [&] { startWarpedReading(reading, program, *warp); });
        return app.exec();
    }

    // The title menu is the main window; its End button ends the program.
    TitleMenu title(program);
    title.load();
    title.show();
    return app.exec();
}
