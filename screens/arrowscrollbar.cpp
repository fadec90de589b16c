#include "screens/arrowscrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

ArrowScrollBar::ArrowScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
}

QRect ArrowScrollBar::upperArrowRect() const
{
    return QRect(0, 0, width(), height() / 2);
}

QRect ArrowScrollBar::lowerArrowRect() const
{
    const int top = height() / 2;
    return QRect(0, top, width(), height() - top);
}

QSize ArrowScrollBar::sizeHint() const
{
    return QSize(17, 17);
}

ArrowScrollBar::Part ArrowScrollBar::partAt(const QPoint &position) const
{
    if (upperArrowRect().contains(position))
        return Part::Upper;
    if (lowerArrowRect().contains(position))
        return Part::Lower;
    return Part::None;
}

void ArrowScrollBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool held = m_pressedUnderMouse;
    paintArrowButton(painter, upperArrowRect(), true, held && m_pressed == Part::Upper);
    paintArrowButton(painter, lowerArrowRect(), false, held && m_pressed == Part::Lower);
}

void ArrowScrollBar::paintArrowButton(QPainter &painter, const QRect &area, bool pointsUp, bool sunken) const
{
    painter.fillRect(area, palette().button());
    const QRect r = area.adjusted(0, 0, -1, -1);
    if (sunken) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(r);
    } else {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }

    // A solid triangle of seven pixels across and four down, in the middle of
    // the button; a pressed button shows it one pixel down and to the right.
    const int half = 3;
    const int tall = 4;
    QPoint centre = area.center() + (sunken ? QPoint(1, 1) : QPoint(0, 0));
    const int top = centre.y() - tall / 2 + 1;
    QPolygon triangle;
    if (pointsUp)
        triangle << QPoint(centre.x(), top) << QPoint(centre.x() - half, top + tall - 1)
                 << QPoint(centre.x() + half, top + tall - 1);
    else
        triangle << QPoint(centre.x() - half, top) << QPoint(centre.x() + half, top)
                 << QPoint(centre.x(), top + tall - 1);
    const QColor arrow = isEnabled() ? palette().color(QPalette::ButtonText)
                                     : palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(arrow);
    painter.setBrush(arrow);
    painter.drawPolygon(triangle);
}

void ArrowScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed != Part::None) {
        event->ignore();
        return;
    }
    m_pressed = partAt(event->position().toPoint());
    m_pressedUnderMouse = m_pressed != Part::None;
    event->accept();
    if (m_pressed == Part::None)
        return;
    setSliderDown(false);
    const SliderAction action = m_pressed == Part::Upper ? SliderSingleStepSub : SliderSingleStepAdd;
    // The first step comes at once; a held arrow repeats after a pause, as
    // the arrow of a scroll bar does.
    triggerAction(action);
    setRepeatAction(action);
    update();
}

void ArrowScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed == Part::None) {
        event->ignore();
        return;
    }
    const bool under = partAt(event->position().toPoint()) == m_pressed;
    if (under != m_pressedUnderMouse) {
        m_pressedUnderMouse = under;
        // The repeat pauses while the pointer is off the held arrow.
        if (under)
            setRepeatAction(m_pressed == Part::Upper ? SliderSingleStepSub : SliderSingleStepAdd);
        else
            setRepeatAction(SliderNoAction);
        update();
    }
    event->accept();
}

void ArrowScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed == Part::None) {
        event->ignore();
        return;
    }
    m_pressed = Part::None;
    m_pressedUnderMouse = false;
    setRepeatAction(SliderNoAction);
    event->accept();
    update();
}

void ArrowScrollBar::wheelEvent(QWheelEvent *event)
{
    // Turning the wheel over the arrows steps like the arrows do.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        triggerAction(SliderSingleStepSub);
    else if (delta < 0)
        triggerAction(SliderSingleStepAdd);
    event->accept();
}
