#include "platform/readerapplication.h"

#include "platform/formwindow.h"
#include "platform/runtimeerror.h"
#include "platform/services.h"

ReaderApplication::ReaderApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("mirvane"));
    FormWindow::installKeyPreview();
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
