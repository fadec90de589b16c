/*
 * Sets an environment variable unless it already exists, even if empty.
 */
#include "forms/windowsystem.h"

#include <QByteArray>
#include <QtGlobal>

void sendPaintsWithoutSharedMemory()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}
