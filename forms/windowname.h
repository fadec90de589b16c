#pragma once

#include <QString>

class QWidget;

// Names a top-level window by its role ("Reader settings"): the title that
// task bars and window switchers list, and the name a screen reader says.
// A window without a title bar still has a title for them; without one the
// window system would list it by the program's class name.
void nameWindow(QWidget &window, const QString &role);
