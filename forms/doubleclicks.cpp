#include "forms/doubleclicks.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace {

// The window system's presses come to a window first, each as a press; the
// second of a double-click is followed by a double-click event, which is
// what the window's controls take as their press.
class DoubleClickFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || watched->isWidgetType())
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return false;
        if (type == QEvent::MouseButtonPress) {
            m_pressBefore = m_lastPress;
            m_lastPress = window;
            return false;
        }
        return m_pressBefore != window;
    }

private:
    QPointer<QWindow> m_lastPress;
    QPointer<QWindow> m_pressBefore;
};

} // namespace

namespace doubleclicks {

void keepInTheirWindow(QApplication &application)
{
    application.installEventFilter(new DoubleClickFilter(&application));
}

} // namespace doubleclicks
