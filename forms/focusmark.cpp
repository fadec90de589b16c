#include "forms/focusmark.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QPainter>

FocusMark::FocusMark(QWidget &window)
    : QWidget(&window)
    , m_window(window)
{
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusMark::follow(QWidget *focused)
{
    if (m_marked)
        m_marked->removeEventFilter(this);
    m_marked = nullptr;
    // Buttons, options and scroll bars are marked; a container that takes
    // the focus for a moment is not.
    const bool control = qobject_cast<QAbstractButton *>(focused) || qobject_cast<QAbstractSlider *>(focused);
    if (!control || focused->window() != &m_window) {
        hide();
        return;
    }
    m_marked = focused;
    // The ring lies round the control, on the window, so that the
    // container the control lies in does not cut it off.
    if (parentWidget() != &m_window)
        setParent(&m_window);
    place();
    focused->installEventFilter(this);
    show();
    raise();
}

void FocusMark::place()
{
    const int width = kOuterWidth + kInnerWidth;
    const QRect control(m_marked->mapTo(&m_window, QPoint(0, 0)), m_marked->size());
    setGeometry(control.adjusted(-width, -width, width, width));
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_marked) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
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
