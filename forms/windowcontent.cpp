#include "forms/windowcontent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

WindowContent::WindowContent(QWidget &window)
    : QWidget(&window)
    , m_window(window)
{
    setObjectName(window.objectName() + QStringLiteral("Content"));
    setFixedSize(window.size());
    setMouseTracking(window.hasMouseTracking());
    // Set, not inherited: an embedded content has no parent to inherit from,
    // and controls that set no font of their own take the window's.
    setFont(window.font());
    const QObjectList children = window.children();
    // The list is in stacking order, bottom first; each control moved goes on
    // top of those moved before it, so the order is kept.
    for (QObject *child : children) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control == this || control->isWindow())
            continue;
        const bool shown = !control->isHidden();
        const QRect geometry = control->geometry();
        control->setParent(this);
        control->setGeometry(geometry);
        control->setVisible(shown);
    }
}

void WindowContent::mouseMoveEvent(QMouseEvent *event)
{
    // The content lies at the window's logical coordinates, so the event's
    // positions are the window's too.
    const std::unique_ptr<QMouseEvent> forwarded(event->clone());
    QCoreApplication::sendEvent(&m_window, forwarded.get());
    event->setAccepted(forwarded->isAccepted());
}

void WindowContent::paintEvent(QPaintEvent *event)
{
    // The window's own painting, without its background fill or children
    // (its controls are ours now), taken at the resolution this widget is
    // shown at: a painter of the zoom host's view draws it enlarged, and the
    // window cannot paint into that painter itself.
    QPainter painter(this);
    const qreal scale = std::max<qreal>(1.0, painter.deviceTransform().m11()) * devicePixelRatioF();
    QPixmap under(QSize(std::ceil(width() * scale), std::ceil(height() * scale)));
    under.setDevicePixelRatio(scale);
    under.fill(Qt::transparent);
    m_window.render(&under, QPoint(), QRegion(rect()), QWidget::RenderFlags());
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, under);
}
