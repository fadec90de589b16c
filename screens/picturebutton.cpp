/*
 * Draws a push button in layers: background, centred picture, caption, edge and focus frame, each
 * over the one before. The pressed state, clicks and focus come from QAbstractButton, and painting
 * reads them afresh each time. A button without a picture paints as a plain captioned one.
 */
#include "screens/picturebutton.h"

#include "forms/formwindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PictureButton::PictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

PictureButton::PictureButton(const QString &caption, QWidget *parent)
    : PictureButton(parent)
{
    setText(caption);
}

void PictureButton::setFace(const QPixmap &face)
{
    m_face = face;
    update();
}

bool PictureButton::setFaceFrom(const QString &path)
{
    QPixmap face;
    // Loading into a local pixmap first means a failed load leaves the present face untouched.
    if (!face.load(path))
        return false;
    setFace(face);
    return true;
}

QSize PictureButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    // The padding is 8 pixels at each side and 5 above and below, so a 40 by 13 caption gives 56
    // by 23. The face does not count towards the size.
    return textSize + QSize(16, 10);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    const bool down = isDown();
    // A held button shows its face and caption one pixel down and to the
    // right, as a pressed command button does.
    const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);

    painter.fillRect(area, palette().button());
    if (!m_face.isNull()) {
        // A 60 pixel wide face on a 100 pixel wide button starts at 20; a larger face gets a
        // negative origin and is cut off at the edges.
        const QPoint origin((area.width() - m_face.width()) / 2, (area.height() - m_face.height()) / 2);
        painter.drawPixmap(origin + shift, m_face);
    }

    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                               : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());

    // The edge: light above and to the left, dark below and to the right,
    // the other way round while the button is held.
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor shadow = palette().color(QPalette::Shadow);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so the held outline of an 80 pixel wide button needs a width of 79.
    const QRect r = area.adjusted(0, 0, -1, -1);
    if (down) {
        painter.setPen(shadow);
        painter.drawRect(r);
        painter.setPen(dark);
        painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    } else {
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(shadow);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.setPen(dark);
        painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // A key kept down clicks once, since its repeats fail this test and go to the base class.
    if (isButtonEnter(*event) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
