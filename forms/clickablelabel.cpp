#include "forms/clickablelabel.h"

#include <QMouseEvent>

void ClickableLabel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Out of sight, a click on the label's place is one on what lies under
    // it, as it would be were the label hidden.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (!shown)
        m_pressed = false;
    update();
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    if (m_shown)
        QLabel::paintEvent(event);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
