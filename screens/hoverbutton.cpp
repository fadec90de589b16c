#include "screens/hoverbutton.h"

#include "forms/clickablelabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>

HoverButton::HoverButton(QWidget &parent, const QString &name, const QRect &geometry, const QString &normalPicture,
    const QString &hoverPicture)
    : QObject(&parent)
{
    setObjectName(name);
    m_pendingPictures = { normalPicture, hoverPicture };
    for (std::size_t index = 0; index < m_elements.size(); ++index) {
        auto *box = new ClickableLabel(&parent);
        box->setObjectName(name + (index == 0 ? QStringLiteral("Normal") : QStringLiteral("Hover")));
        box->setGeometry(geometry);
        box->setScaledContents(false);
        // Moves with no button held must reach the element, as they do in
        // the forms runtime, or the hover image would only light up on a drag.
        box->setMouseTracking(true);
        box->installEventFilter(this);
        connect(box, &ClickableLabel::clicked, this, &HoverButton::clicked);
        m_elements[index] = box;
    }
    // Element 1 lies in front of element 0 and waits hidden for the pointer.
    m_elements[1]->raise();
    m_elements[1]->hide();
}

void HoverButton::showNormal()
{
    m_elements[0]->show();
}

void HoverButton::showHover()
{
    m_elements[1]->show();
}

void HoverButton::hideHover()
{
    m_elements[1]->hide();
}

bool HoverButton::isNormalShown() const
{
    return !m_elements[0]->isHidden();
}

bool HoverButton::isHoverShown() const
{
    return !m_elements[1]->isHidden();
}

bool HoverButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // The show event comes before the element's first paint, whether the
        // element itself was shown or the window that holds it; the picture is
        // in place by the time anything of it reaches the screen.
        for (std::size_t index = 0; index < m_elements.size(); ++index) {
            if (watched == m_elements[index] && !m_pendingPictures[index].isEmpty()) {
                m_elements[index]->setPixmap(QPixmap(m_pendingPictures[index]));
                m_pendingPictures[index].clear();
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseMove && (watched == m_elements[0] || watched == m_elements[1])) {
        // Taken here, the move does not travel on to the window, whose own
        // handler of mouse moves would hide every hover image again at once.
        event->accept();
        emit mouseMoved();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
