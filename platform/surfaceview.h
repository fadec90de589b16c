#pragma once

#include "platform/surface.h"

#include <QWidget>

// A picture box on screen: shows a persistent surface, optionally inside a
// sunken border. Refresh repaints it at once, synchronously.
class SurfaceView : public QWidget, public SurfaceDisplay {
    Q_OBJECT
public:
    enum class Border { None, Sunken };

    SurfaceView(QSize surfaceSize, QColor backColor, Border border, QWidget *parent);

    Surface &surface() override { return m_surface; }
    const Surface &surface() const { return m_surface; }

    // Where the surface's origin lies inside the widget (inside the border).
    QPoint contentOffset() const;

    // Shows the stored image at once.
    void refresh() override;
    // Shows the area of the stored image (in surface coordinates) at once:
    // for a caller that knows that nothing outside it has changed since the
    // surface was last shown.
    void refresh(const QRect &area) override;
    void showLater() override { update(); }

signals:
    // A press and a release of the left button on this control.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Surface m_surface;
    Border m_border;
    bool m_pressed { false };
};
