#include "forms/surfaceview.h"

#include "forms/zoomfactor.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kSunkenWidth = 2;
}

SurfaceView::SurfaceView(QSize surfaceSize, QColor backColor, Border border, QWidget *parent, Resolution resolution)
    : QWidget(parent)
    , m_resolution(resolution)
    , m_surface(surfaceSize, backColor, resolution == Resolution::Device ? devicePixelRatioF() : 1.0)
    , m_border(border)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    const int frame = border == Border::Sunken ? 2 * kSunkenWidth : 0;
    resize(surfaceSize.width() + frame, surfaceSize.height() + frame);
}

QPoint SurfaceView::contentOffset() const
{
    return m_border == Border::Sunken ? QPoint(kSunkenWidth, kSunkenWidth) : QPoint(0, 0);
}

void SurfaceView::refresh()
{
    update();
}

void SurfaceView::refresh(const QRect &area)
{
    update(area.translated(contentOffset()));
}

void SurfaceView::followScreen()
{
    if (m_resolution != Resolution::Device)
        return;
    const qreal ratio = devicePixelRatioF() * zoomfactor::of(*this);
    if (ratio == m_surface.devicePixelRatio())
        return;
    m_surface.setDevicePixelRatio(ratio);
    emit resolutionChanged();
}

bool SurfaceView::event(QEvent *event)
{
    // A view made before its window had a screen took the ratio of the
    // application; the window's own screen is known once it is shown, and a
    // window moved to another screen, or a screen whose scale changed, gets
    // a screen change.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        followScreen();
    return QWidget::event(event);
}

void SurfaceView::paintEvent(QPaintEvent *event)
{
    followScreen();
    QPainter painter(this);
    const QPoint offset = contentOffset();
    painter.setClipRegion(event->region());
    // Only what the image leaves uncovered is filled: filling the whole view
    // first would write every pixel of the stage twice at each refresh. The
    // border's lines below cover its pixels in any case.
    const QRegion uncovered = QRegion(rect()).subtracted(QRect(offset, m_surface.size())).intersected(event->region());
    for (const QRect &area : uncovered)
        painter.fillRect(area, m_surface.backColor());
    // Only the part of the image under the repainted area is drawn. The
    // source is taken in whole pixels of the image, and the target is that
    // same area in logical pixels, so that an image of the screen's ratio is
    // copied one to one and one of a lower ratio enlarged nearest-neighbour.
    const QRect shown = event->rect().intersected(QRect(offset, m_surface.size()));
    if (!shown.isEmpty()) {
        const qreal ratio = m_surface.devicePixelRatio();
        const QRectF logical(shown.translated(-offset));
        const QRect source = QRectF(logical.topLeft() * ratio, logical.size() * ratio)
                                 .toAlignedRect()
                                 .intersected(m_surface.image().rect());
        const QRectF target(QPointF(source.topLeft()) / ratio + offset, QSizeF(source.size()) / ratio);
        painter.drawImage(target, m_surface.image(), source);
    }
    // The border lies in what the image leaves uncovered. A repaint of part
    // of the image only, such as a character's column or a typed character,
    // touches none of it, and the lines would all be clipped away.
    if (m_border == Border::Sunken && !uncovered.isEmpty()) {
        // The classic sunken edge: dark grey and black above and left, light
        // grey and white below and right.
        // Each line is a row or column of whole logical pixels: a pen's line
        // is centred on its pixel and, on a screen of a higher ratio, would
        // spill half a pixel onto the picture beside it.
        const QRect r = rect();
        auto line = [&painter](int x1, int y1, int x2, int y2, QColor color) {
            painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), color);
        };
        line(r.left(), r.top(), r.right() - 1, r.top(), QColor(128, 128, 128));
        line(r.left(), r.top(), r.left(), r.bottom() - 1, QColor(128, 128, 128));
        line(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1, QColor(64, 64, 64));
        line(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2, QColor(64, 64, 64));
        line(r.left(), r.bottom(), r.right(), r.bottom(), QColor(255, 255, 255));
        line(r.right(), r.top(), r.right(), r.bottom(), QColor(255, 255, 255));
        line(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1, QColor(212, 208, 200));
        line(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1, QColor(212, 208, 200));
    }
}

void SurfaceView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SurfaceView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
