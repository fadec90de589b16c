// Reads the whole story from a new game to the closing panel several times
// over, as a reader who keeps starting new games would, and prints the peak
// memory after the first reading and after the last. A reading that leaks
// pictures, surfaces or windows shows as a peak that keeps climbing.
//
// Usage: longread_probe <story folder> [readings] [typing speed]. The story
// folder holds dat/, img/ and snd/. The settings go to a temporary folder;
// the typing speed is the settings' default unless given.

#include "harness/storydriver.h"
#include "probe.h"

#include "forms/formwindow.h"
#include "media/qtsoundplayer.h"
#include "os/programheap.h"
#include "program/program.h"
#include "program/qtservices.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"
#include "story/runtimeerror.h"

#include <cstdio>
#include <optional>
#include <QApplication>
#include <QTemporaryDir>

namespace {

// The points of the last reading where window events ran: the engine's own
// (services.doEvents), each stop where a reader would wait, and each dialog
// shown. Each may paint and flush what changed since the one before.
int eventPoints = 0;

void runWindowEvents()
{
    ++eventPoints;
    QCoreApplication::processEvents();
}

// The dialogs that the story opens (the reader settings at the end of the
// prologue, the hero's name) are shown, painted once and closed unchanged,
// instead of waiting for a reader in a modal loop.
class ClosingModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override
    {
        window.load();
        if (window.isUnloaded())
            return;
        window.show();
        runWindowEvents();
        window.unload();
    }
};

// A fault in the story ends the probe with the report, and no message box
// waits for an answer that never comes.
class PrintingErrorReporter : public ErrorReporter {
public:
    void report(const RuntimeError &error) override
    {
        std::fprintf(stderr, "longread_probe: %s\n", error.report().toUtf8().constData());
        std::_Exit(1);
    }
};

// One reading from the prologue to the closing panel. Every wait is cut
// short: the reader's Enter at once, the timed pauses and the pause between
// chapters fired as soon as they start. Returns the number of waits.
int readStory(Program &program, ManualTimerSource &timers, std::optional<int16_t> typingSpeed)
{
    resetSettings(program.programState.settings);
    if (typingSpeed)
        program.programState.settings.typingSpeed = *typingSpeed;
    ReadingWindow form(program);
    form.load();
    form.show();
    int waits = 0;
    StoryDriver(form.engine(), timers).run([&waits](const ReadingStop &stop) {
        // What the window was asked to show reaches the screen at each stop.
        runWindowEvents();
        if (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)
            ++waits;
        return true;
    });
    form.unload();
    return waits;
}

} // namespace

int main(int argc, char **argv)
{
    setUpProgramHeap();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("mirvane"));
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: longread_probe <story folder> [readings] [typing speed]\n");
        return 2;
    }
    const int readings = arguments.size() > 2 ? arguments[2].toInt() : 5;
    const std::optional<int16_t> typingSpeed
        = arguments.size() > 3 ? std::optional<int16_t>(int16_t(arguments[3].toInt())) : std::nullopt;
    FormWindow::installKeyPreview();

    QTemporaryDir settingsFolder;
    SettingsStore store(settingsFolder.filePath(QStringLiteral("mirvane/mirvane.ini")));
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    ClosingModalRunner modal;
    PrintingErrorReporter errors;
    Program program;
    program.services = makeProgramServices(arguments[1], &sound, &store);
    // The typewriter's pauses only stretch the reading out; what the memory
    // holds does not depend on them.
    program.services.sleep = [](int) {};
    program.services.doEvents = [events = program.services.doEvents] {
        ++eventPoints;
        events();
    };
    program.dialogs.modal = &modal;
    program.services.errors = &errors;
    ManualTimerSource timers;
    program.services.timers = &timers;

    long firstPeak = 0;
    int waits = 0;
    for (int i = 0; i < readings; ++i) {
        eventPoints = 0;
        waits = readStory(program, timers, typingSpeed);
        if (i == 0)
            firstPeak = probe::statusKb("VmHWM");
    }
    const long lastPeak = probe::statusKb("VmHWM");
    std::printf("readings=%d waits=%d event_points=%d vmhwm_first_kb=%ld vmhwm_last_kb=%ld vmrss_last_kb=%ld\n",
        readings, waits, eventPoints, firstPeak, lastPeak, probe::statusKb("VmRSS"));
    return 0;
}
