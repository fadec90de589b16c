#include "program/readerapplication.h"

#include "engine/services.h"
#include "forms/doubleclicks.h"
#include "forms/formwindow.h"
#include "story/runtimeerror.h"

ReaderApplication::ReaderApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("mirvane"));
    // Docks and task bars match the windows to the desktop entry by this
    // name (on Wayland it is the windows' application id).
    setDesktopFileName(QStringLiteral(VELDRANA_APP_ID));
    FormWindow::installKeyPreview();
    doubleclicks::keepInTheirWindow(*this);
}

bool ReaderApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeError &error) {
        if (m_errors)
            m_errors->report(error);
    }
    return false;
}
