// The reader's start-up up to the title menu's first paint, then an exit
// that prints the time and the peak memory. Everything before the paint is
// what app/main.cpp does, step by step; keep the two alike.

#include "probe.h"

#include "media/qtsoundplayer.h"
#include "os/programheap.h"
#include "program/program.h"
#include "program/qtservices.h"
#include "program/readerapplication.h"
#include "screens/titlemenu.h"
#include "settings/settingsstore.h"

int main(int argc, char **argv)
{
    setUpProgramHeap();
    ReaderApplication app(argc, argv);

    SettingsStore store(SettingsStore::defaultFilePath());
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    Program program;
    program.services = makeProgramServices(QCoreApplication::applicationDirPath(), &sound, &store);
    program.dialogs = makeProgramDialogs();
    app.setErrorReporter(program.services.errors);

    TitleMenu title(program);
    title.load();
    probe::ExitAfterFirstPaint exitAfterPaint(title);
    title.show();
    return app.exec();
}
