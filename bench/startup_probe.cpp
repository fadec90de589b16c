// The reader's start-up up to the title menu's first paint, then an exit
// that prints the time and the peak memory. Everything before the paint is
// what app/main.cpp does, step by step; keep the two alike.

#include "probe.h"

#include "engine/program.h"
#include "platform/formwindow.h"
#include "platform/qtservices.h"
#include "platform/qtsoundplayer.h"
#include "platform/runtimeerror.h"
#include "screens/form0.h"
#include "settings/settingsstore.h"

#include <QApplication>

namespace {

// The reader's application object, as its main() makes it.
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
    app.setApplicationDisplayName(QStringLiteral("Veldrana"));
    FormWindow::installKeyPreview();

    SettingsStore store(SettingsStore::defaultFilePath());
    QtSoundPlayer sound(QtSoundPlayer::builtInChime());
    Program program;
    program.services = makeProgramServices(QCoreApplication::applicationDirPath(), &sound, &store);
    app.errors = program.services.errors;

    Form0 title(program);
    title.load();
    probe::ExitAfterFirstPaint exitAfterPaint(title);
    title.show();
    return app.exec();
}
