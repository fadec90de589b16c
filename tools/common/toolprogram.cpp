#include "tools/common/toolprogram.h"

#include "platform/formwindow.h"
#include "screens/heronamedialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

void AnsweringModalRunner::showModal(FormWindow &window)
{
    window.load();
    if (window.isUnloaded())
        return;
    if (auto *nameDialog = qobject_cast<HeroNameDialog *>(&window)) {
        nameDialog->nameEdit().setText(heroName);
        nameDialog->okClicked();
    }
    // The settings dialog has no cancel; unloading it without its OK keeps
    // every reader setting as it was.
    if (!window.isUnloaded())
        window.unload();
}

ToolProgram::ToolProgram(const QString &storyFolder, Events events)
{
    // The title menu sets the key colour at its load; the tools open the
    // reading window without it, so they set it as the menu would.
    program.drawEffect.MaskColor = kStageMaskColor;
    store = std::make_unique<SettingsStore>(settingsFolder.filePath(QStringLiteral("mirvane/mirvane.ini")));
    Services &services = program.services;
    services.programFolder = QDir(storyFolder).absolutePath();
    services.sleep = [](int) {};
    if (events == Events::Processed)
        services.doEvents = [] { QCoreApplication::processEvents(); };
    else
        services.doEvents = [] {};
    services.messageBox = [](QWidget *, const QString &, const QString &) {};
    services.endProgram = [] {};
    services.sound = &sound;
    services.store = store.get();
    services.modal = &modal;
    services.errors = &errors;
}

QString ToolProgram::relativePath(const QString &path) const
{
    const QString folder = program.services.programFolder + QLatin1Char('/');
    return path.startsWith(folder) ? path.mid(folder.size()) : path;
}

void useOffscreenPlatformUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
