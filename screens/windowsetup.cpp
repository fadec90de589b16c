/*
 * Carries out a WindowSetUp on a window in one fixed order, from its names and screen-reader role
 * to its flags, icon and size; a set-up without an icon leaves the window's icon untouched.
 */
#include "screens/windowsetup.h"

#include "forms/accessibility.h"
#include "forms/formwindow.h"
#include "forms/windowname.h"

#include <QIcon>

void setUpWindow(FormWindow &window, const WindowSetUp &setUp)
{
    window.setObjectName(setUp.objectName);
    nameWindow(window, setUp.role);
    if (setUp.presented == WindowSetUp::Presented::AsFrame)
        accessibility::presentAsFrame(window);
    else
        accessibility::presentAsDialog(window);
    window.setWindowFlags(setUp.flags);
    if (setUp.icon == WindowSetUp::Icon::Program)
        window.setWindowIcon(QIcon(QStringLiteral(":/assets/app.ico")));
    window.setFixedClientSize(setUp.clientSize.width(), setUp.clientSize.height());
}
