#pragma once

#include "forms/surface.h"

#include <QWidget>

// A picture box on screen: shows a persistent surface, optionally inside a
// sunken border. Refresh repaints it at once, synchronously.
class SurfaceView : public QWidget, public SurfaceDisplay {
    Q_OBJECT
public:
    enum class Border { None, Sunken };
    // How many pixels the surface holds. A surface of pictures keeps one
    // pixel per logical pixel, which the screen enlarges nearest-neighbour;
    // a surface of text follows the device pixel ratio of the screen the
    // view is on, times the factor of a zoom host it lies in, so that its
    // glyphs are drawn at the resolution they are shown at.
    enum class Resolution { Logical, Device };

    SurfaceView(QSize surfaceSize, QColor backColor, Border border, QWidget *parent,
        Resolution resolution = Resolution::Logical);

    Surface &surface() override { return m_surface; }
    const Surface &surface() const { return m_surface; }

    // Where the surface's origin lies inside the widget (inside the border).
    QPoint contentOffset() const;

    // Has the stored image shown the next time window messages run.
    void refresh() override;
    // The same for an area of the stored image (in surface coordinates): for
    // a caller that knows that nothing outside it has changed since the
    // surface was last shown.
    void refresh(const QRect &area) override;

    // Gives a surface of device resolution the ratio it is shown at now; a
    // zoom host calls it when it changes the factor, so that what is drawn
    // next is drawn at the new ratio before the view is next painted.
    void followScreen();

signals:
    // A press and a release of the left button on this control.
    void clicked();
    // A surface of device resolution took another ratio. It holds what it
    // held, enlarged or shrunk smoothly; whoever drew it draws it again at
    // the new resolution.
    void resolutionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Resolution m_resolution;
    Surface m_surface;
    Border m_border;
    bool m_pressed { false };
};
