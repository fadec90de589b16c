/*
 * Wires a Program to the recorders, timers and temporary store held by the same object: the
 * constructor fills its services and dialogs with lambdas and pointers that lead back here, where
 * requests are counted, noted or passed to a hook. A copy would still lead to the first object, so
 * copying is ruled out. Read marks are attached only on request.
 */
#include "harness/headlessprogram.h"

#include "forms/formwindow.h"
#include "stage/transparentdrawing.h"

#include <QCoreApplication>
#include <QDir>

void ClosingModalRunner::showModal(FormWindow &window)
{
    // A window may unload itself while loading, and must not be unloaded a second time.
    window.load();
    if (!window.isUnloaded())
        window.unload();
}

HeadlessProgram::HeadlessProgram(const QString &storyFolder, Events events)
{
    store = std::make_unique<SettingsStore>(settingsFolder.filePath(QStringLiteral("mirvane/mirvane.ini")));
    Services &services = program.services;
    // An empty folder is left alone, since QDir would turn it into the working directory.
    if (!storyFolder.isEmpty())
        services.storyFolder = QDir(storyFolder).absolutePath();
    services.sleep = [this](int milliseconds) {
        if (whenSleeping)
            whenSleeping(milliseconds);
    };
    // The count rises first and pending events run next, so onDoEvents sees the current call
    // counted and its events handled.
    services.doEvents = [this, events] {
        ++doEventsCalls;
        if (events == Events::Processed)
            QCoreApplication::processEvents();
        if (onDoEvents)
            onDoEvents();
    };
    program.dialogs.messageBox = [this](QWidget *, const QString &title, const QString &text) {
        messageBoxes << title + QLatin1Char('|') + text;
    };
    services.notice = [this](const QString &text) { notices << text; };
    // Comes after the notice is set, or the store would be handed the earlier one.
    store->setFailureNotice(services.notice);
    services.endProgram = [this] { programEnded = true; };
    services.timers = &timers;
    services.sound = &sound;
    services.store = store.get();
    program.dialogs.modal = &closingModal;
    services.errors = &errors;
}

QString HeadlessProgram::relativePath(const QString &path) const
{
    // With the folder /a/story, /a/story/dat/x gives dat/x; /a/story2/x comes back whole, because
    // the slash belongs to the prefix.
    const QString folder = program.services.storyFolder + QLatin1Char('/');
    return path.startsWith(folder) ? path.mid(folder.size()) : path;
}

void HeadlessProgram::useStageMaskColor()
{
    program.transparentDrawing.maskColor = kStageMaskColor;
}

ReadMarks &HeadlessProgram::useReadMarks()
{
    // A second call destroys the earlier marks, so a reference returned before must not be used
    // again.
    readMarks = std::make_unique<ReadMarks>(ReadMarks::filePathFor(store->filePath()), store->lockFilePath());
    readMarks->setFailureNotice(program.services.notice);
    readMarks->load();
    program.services.readMarks = readMarks.get();
    return *readMarks;
}

void useOffscreenPlatformUnlessChosen()
{
    // A variable that is set but empty counts as no choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
