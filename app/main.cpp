#include "engine/program.h"
#include "platform/formwindow.h"
#include "platform/qtservices.h"
#include "platform/qtsoundplayer.h"
#include "platform/runtimeerror.h"
#include "screens/form0.h"
#include "settings/settingsstore.h"

#include <QApplication>

namespace {

// The last line of defence: a run-time error that escaped an event routine
// is reported here, once, and ends the program.
class ReaderApplication : public QApplication {
public:
    using QApplication::QApplication;
    ErrorReporter *errors { nullptr };

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const RuntimeError &error) {
            if (errors)
                errors->report(error);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    ReaderApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("mirvane"));
    FormWindow::installKeyPreview();

    SettingsStore store(SettingsStore::defaultFilePath());
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    Program program;
    program.services = makeProgramServices(QCoreApplication::applicationDirPath(), &sound, &store);
    app.errors = program.services.errors;

    // The title menu is the main window; its End button ends the program.
    Form0 title(program);
    title.load();
    title.show();
    return app.exec();
}
