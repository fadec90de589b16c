#include "platform/surfaceview.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kSunkenWidth = 2;
}

SurfaceView::SurfaceView(QSize surfaceSize, QColor backColor, Border border, QWidget *parent)
    : QWidget(parent)
    , m_surface(surfaceSize, backColor)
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
    repaint();
}

void SurfaceView::refresh(const QRect &area)
{
    repaint(area.translated(contentOffset()));
}

void SurfaceView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPoint offset = contentOffset();
    painter.setClipRegion(event->region());
    // Only what the image leaves uncovered is filled: filling the whole view
    // first would write every pixel of the stage twice at each refresh. The
    // border's lines below cover its pixels in any case.
    const QRegion uncovered = QRegion(rect()).subtracted(QRect(offset, m_surface.size())).intersected(event->region());
    for (const QRect &area : uncovered)
        painter.fillRect(area, m_surface.backColor());
    // Only the part of the image under the repainted area is drawn.
    const QRect shown = event->rect().intersected(QRect(offset, m_surface.size()));
    if (!shown.isEmpty())
        painter.drawImage(shown.topLeft(), m_surface.image(), shown.translated(-offset));
    // The border lies in what the image leaves uncovered. A repaint of part
    // of the image only, such as a character's column or a typed character,
    // touches none of it, and the lines would all be clipped away.
    if (m_border == Border::Sunken && !uncovered.isEmpty()) {
        // The classic sunken edge: dark grey and black above and left, light
        // grey and white below and right.
        const QRect r = rect();
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        painter.setPen(QColor(64, 64, 64));
        painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
        painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2);
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.setPen(QColor(212, 208, 200));
        painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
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
