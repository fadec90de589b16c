#include "platform/commandline.h"
#include "platform/programfolder.h"
#include "platform/qtservices.h"
#include "platform/qtsoundplayer.h"
#include "platform/qtspeech.h"
#include "platform/readerapplication.h"
#include "screens/program.h"
#include "screens/titlemenu.h"
#include "settings/settingsstore.h"

#include <cstdio>
#include <QMessageBox>

int main(int argc, char **argv)
{
    ReaderCommandLine commandLine;
    if (const std::optional<int> status = commandLine.answerBeforeStart(argc, argv))
        return *status;
    ReaderApplication app(argc, argv);
    if (const std::optional<int> status = commandLine.check(QCoreApplication::arguments()))
        return *status;

    // The story lies beside the program; without a folder to look in there
    // is nothing to read, and no other folder may stand in for it.
    const ProgramFolder folder = runningProgramFolder();
    if (!folder.isUsable()) {
        std::fprintf(stderr, "veldrana: %s\n", qPrintable(folder.problem));
        QMessageBox::critical(nullptr, QStringLiteral("Veldrana"), folder.problem);
        return 1;
    }

    SettingsStore store(SettingsStore::defaultFilePath());
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    Program program;
    program.services = makeProgramServices(folder.path, &sound, &store);
    QtSpeech speech;
    program.services.speech = &speech;
    app.setErrorReporter(program.services.errors);

    // The title menu is the main window; its End button ends the program.
    TitleMenu title(program);
    title.load();
    title.show();
    return app.exec();
}
