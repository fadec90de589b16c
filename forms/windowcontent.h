#pragma once

#include <QWidget>

// The content of a window that was built with its controls on the window
// itself: the controls are moved onto this widget, in their places and their
// order, so that a zoom host can show them enlarged. It paints what the
// window paints under its controls, such as a background picture.
class WindowContent : public QWidget {
    Q_OBJECT
public:
    // Takes every control of the window; the window keeps its size.
    explicit WindowContent(QWidget &window);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A move over the bare content is a move over the bare window, for a
    // window that follows the pointer.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget &m_window;
};
