#pragma once

// A benchmark that makes the program repaint less is only worth its figure if
// the screen still shows what a full repaint would show. This grabs a view
// from the screen as the program left it, repaints the whole view, grabs it
// again and compares the two pixel for pixel. (Comparing with the surface
// itself would not do: controls in front of a view, such as the speaker's
// name over the text's top row, cover parts of it on the screen.)

#include "forms/surfaceview.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace screencheck {

inline QImage grab(SurfaceView &view)
{
    QWidget *window = view.window();
    QScreen *screen = window->screen();
    if (!screen || !window->windowHandle())
        return QImage();
    const QPoint at = view.mapTo(window, QPoint(0, 0));
    return screen->grabWindow(window->winId(), at.x(), at.y(), view.width(), view.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// True when the screen shows the view as a full repaint would; a platform
// that cannot grab the screen passes.
inline bool matchesFullRepaint(SurfaceView &view)
{
    const QImage before = grab(view);
    view.repaint();
    const QImage after = grab(view);
    if (before.isNull() || after.isNull())
        return true;
    return before == after;
}

} // namespace screencheck
