#include "engine/program.h"
#include "platform/commandline.h"
#include "platform/qtservices.h"
#include "platform/qtsoundplayer.h"
#include "platform/readerapplication.h"
#include "screens/titlemenu.h"
#include "settings/settingsstore.h"

int main(int argc, char **argv)
{
    ReaderCommandLine commandLine;
    if (const std::optional<int> status = commandLine.answerBeforeStart(argc, argv))
        return *status;
    ReaderApplication app(argc, argv);
    if (const std::optional<int> status = commandLine.check(QCoreApplication::arguments()))
        return *status;

    SettingsStore store(SettingsStore::defaultFilePath());
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    Program program;
    program.services = makeProgramServices(QCoreApplication::applicationDirPath(), &sound, &store);
    app.setErrorReporter(program.services.errors);

    // The title menu is the main window; its End button ends the program.
    TitleMenu title(program);
    title.load();
    title.show();
    return app.exec();
}
