#include "forms/focusmark.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

FocusMark::FocusMark(QWidget &window)
    : QWidget(&window)
{
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The focus is followed by the controls' own focus events, not by the
    // application's focus widget: in content that a zoom host embeds in a
    // scene, the application's focus stays on the view that shows it, and
    // only the controls learn that the focus moves among them.
    qApp->installEventFilter(this);
}

FocusMark::~FocusMark()
{
    qApp->removeEventFilter(this);
}

void FocusMark::follow(QWidget *focused)
{
    m_marked = nullptr;
    // Buttons, options and scroll bars are marked; a container that takes
    // the focus for a moment is not.
    const bool control = qobject_cast<QAbstractButton *>(focused) || qobject_cast<QAbstractSlider *>(focused);
    if (!control || focused->window() != window()) {
        hide();
        return;
    }
    m_marked = focused;
    // The ring lies round the control, on the top of the window, so that
    // the container the control lies in does not cut it off.
    if (parentWidget() != window())
        setParent(window());
    place();
    show();
    raise();
}

void FocusMark::place()
{
    const int width = kOuterWidth + kInnerWidth;
    const QRect control(m_marked->mapTo(window(), QPoint(0, 0)), m_marked->size());
    setGeometry(control.adjusted(-width, -width, width, width));
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            follow(static_cast<QWidget *>(watched));
        break;
    case QEvent::FocusOut:
        // The window itself losing the focus leaves nothing focused in it;
        // a move to another control is followed by its focus-in.
        if (watched == m_marked)
            follow(nullptr);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_marked)
            place();
        break;
    case QEvent::Hide:
        if (watched == m_marked)
            hide();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    const auto ring = [&painter](const QRect &outer, int width, const QColor &colour) {
        painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
        painter.fillRect(QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width), colour);
        painter.fillRect(QRect(outer.left(), outer.top(), width, outer.height()), colour);
        painter.fillRect(QRect(outer.right() - width + 1, outer.top(), width, outer.height()), colour);
    };
    ring(area, kOuterWidth, Qt::black);
    ring(area.adjusted(kOuterWidth, kOuterWidth, -kOuterWidth, -kOuterWidth), kInnerWidth, Qt::white);
}
