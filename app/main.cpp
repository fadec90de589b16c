#include "engine/form1.h"
#include "engine/program.h"
#include "platform/formwindow.h"
#include "platform/qtservices.h"
#include "platform/runtimeerror.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <cstdio>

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
    app.setApplicationDisplayName(QStringLiteral("Veldrana"));
    FormWindow::installKeyPreview();

    SettingsStore store(SettingsStore::defaultFilePath());
    Program program;
    program.services = makeProgramServices(QCoreApplication::applicationDirPath(), nullptr, &store);
    app.errors = program.services.errors;

    ResetSettings(program.module1.settings);
    Form1 reader(program);
    program.services.modal->showModal(reader);
    return 0;
}
