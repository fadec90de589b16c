#pragma once

#include "forms/zoomplacement.h"

#include <QObject>

class FormWindow;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QKeyEvent;
class QWidget;

// Shows a window's content enlarged by a whole factor: in the window at a
// chosen zoom, or full screen at the largest factor that fits the screen,
// centred on black.
//
// The content is one widget of a fixed logical size that holds every control
// of the window. At a factor of 1 it is a plain child of the window, so that
// the window shows exactly what it shows without the host. At a larger factor
// it is embedded in a graphics scene that a view paints enlarged: labels draw
// their text at the enlarged resolution, surfaces of device resolution take
// the factor as part of their pixel ratio (zoomfactor::of), pictures are
// enlarged nearest-neighbour, and mouse and keys reach the controls at their
// logical coordinates.
class ZoomHost : public QObject {
    Q_OBJECT
public:
    enum class Mode { Windowed, FullScreen };
    static constexpr int kMaxZoom = 4;

    // The content must be a child of the window, with its fixed size set.
    // An embedded content is deleted with the scene, a child one with the
    // window.
    ZoomHost(FormWindow &window, QWidget &content);

    int windowedZoom() const { return m_windowedZoom; }
    // The factor in windowed mode, 1 to kMaxZoom; the window takes the
    // enlarged size of the content.
    void setWindowedZoom(int factor);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void toggleFullScreen();
    // F11 and Alt+Enter, the keys that toggle full screen.
    static bool isFullScreenKey(const QKeyEvent &key);

    // The factor and the offset of the content inside the window as shown now.
    ZoomPlacement placement() const { return m_placement; }
    // Where a point of the content lies in the window's client area.
    QPoint toWindow(QPoint contentPoint) const;

    // Shows a dialog opened over the window at the window's factor: its
    // controls move onto a content of their own with a host at that factor,
    // and the dialog moves to where its place relative to the window's frame
    // lies once enlarged. At a factor of 1 the dialog only moves, and only
    // when the content is not at the window's corner (full screen).
    void enlargeLikeWindow(FormWindow &dialog) const;

    // Shows a window of the program at the zoom factor on the desktop, as
    // the reading window is: its controls move onto a content of their own
    // with a host at that factor. Nothing changes at a factor of 1. Called
    // once the window's controls are all made.
    static void enlargeWindow(FormWindow &window, int factor);
    // The factor at which the window shows its content, 1 for a window
    // without a host.
    static int factorOf(const QWidget &window);

    // The view that paints the enlarged content; null at a factor of 1.
    QGraphicsView *view() const { return m_proxy ? m_view : nullptr; }

protected:
    // Gives an enlarged window's first control the focus as the window is
    // shown, and gives the embedded controls the keys that Qt would route
    // by the application's focus widget, which is the view while they are
    // embedded.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();
    void embed();
    void release();
    void focusFirstControl();
    void tellFocusInContent();
    bool keyPressedInView(const QKeyEvent &key);

    FormWindow &m_window;
    QWidget &m_content;
    QGraphicsScene *m_scene { nullptr };
    QGraphicsView *m_view { nullptr };
    QGraphicsProxyWidget *m_proxy { nullptr };
    int m_windowedZoom { 1 };
    Mode m_mode { Mode::Windowed };
    bool m_focusFirstControlOnShow { false }; // a window enlarged by enlargeWindow
    ZoomPlacement m_placement;
};
