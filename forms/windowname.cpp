/*
 * Gives a window the same text as title and accessible name.
 */
#include "forms/windowname.h"

#include <QWidget>

void nameWindow(QWidget &window, const QString &role)
{
    window.setWindowTitle(role);
    window.setAccessibleName(role);
}
