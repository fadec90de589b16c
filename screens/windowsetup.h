#pragma once

#include <QSize>
#include <QString>
#include <Qt>

class FormWindow;

// What a window of the program sets first, before it builds its controls:
// the object name that tests find it by, its title by role, how a screen
// reader presents it, its frame and the fixed size of its client area.
struct WindowSetUp {
    enum class Presented { AsFrame, AsDialog };
    enum class Icon { Program, None };

    QString objectName;
    QString role;
    Presented presented { Presented::AsDialog };
    Qt::WindowFlags flags;
    QSize clientSize;
    // The windows that a task bar or window switcher lists with a picture
    // show the program's icon; the dialogs that only their opener owns
    // show none.
    Icon icon { Icon::Program };
};

void setUpWindow(FormWindow &window, const WindowSetUp &setUp);
