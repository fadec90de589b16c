#include "forms/zoomhost.h"

#include "forms/accessibility.h"
#include "forms/formwindow.h"
#include "forms/surfaceview.h"
#include "forms/windowcontent.h"
#include "forms/zoomfactor.h"

#include <algorithm>
#include <limits>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>

namespace {

// The option of the same group that an arrow key moves to from the focused
// one, as Qt's own option groups choose it: the nearest one that lies in the
// arrow's direction, those in the same row (or column) first. None when no
// option lies that way.
QAbstractButton *optionTowards(const QAbstractButton &from, int key, const QWidget &content)
{
    const QButtonGroup *group = from.group();
    if (!group)
        return nullptr;
    const QPoint goal = from.mapTo(&content, from.rect().center());
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    const int sign = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
    QAbstractButton *best = nullptr;
    qint64 bestScore = std::numeric_limits<qint64>::max();
    for (QAbstractButton *option : group->buttons()) {
        if (option == &from || option->isHidden() || !option->isEnabled())
            continue;
        const QPoint delta = option->mapTo(&content, option->rect().center()) - goal;
        const int along = across ? delta.x() : delta.y();
        const int aside = across ? delta.y() : delta.x();
        if (along * sign <= 0)
            continue;
        const qint64 score = (qint64(std::abs(aside)) << 32) + std::abs(along);
        if (score < bestScore) {
            bestScore = score;
            best = option;
        }
    }
    return best;
}

// Shows the content in the scene. Tab and Shift+Tab go round the content's
// controls, from the last back to the first, as they go round a window's;
// the plain proxy would let the focus leave the content for the scene,
// which has nothing else to give it to.
class ContentProxy : public QGraphicsProxyWidget {
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;

protected:
    bool focusNextPrevChild(bool next) override
    {
        QWidget *content = widget();
        QWidget *from = content ? content->focusWidget() : nullptr;
        if (!from)
            return QGraphicsProxyWidget::focusNextPrevChild(next);
        for (QWidget *w = step(*from, next); w != from; w = step(*w, next)) {
            if (w != content && content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(content)
                && w->isEnabled()) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return true;
    }

private:
    static QWidget *step(QWidget &from, bool next)
    {
        return next ? from.nextInFocusChain() : from.previousInFocusChain();
    }
};

} // namespace

ZoomHost::ZoomHost(FormWindow &window, QWidget &content)
    : QObject(&window)
    , m_window(window)
    , m_content(content)
{
    // The content keeps the window's own background, whatever the window
    // shows round it: an explicitly set role is not inherited from the parent.
    QPalette palette = m_content.palette();
    palette.setColor(QPalette::Window, m_window.palette().color(QPalette::Window));
    m_content.setPalette(palette);
    m_content.setAutoFillBackground(true);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, &m_window);
    m_view->setObjectName(QStringLiteral("zoomView"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setBackgroundBrush(Qt::black);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text is drawn smooth at the enlarged resolution; pictures are not
    // smoothed, so that each of their pixels stays a sharp block.
    m_view->setRenderHints(QPainter::TextAntialiasing);
    m_view->hide();
    m_view->installEventFilter(this);
}

void ZoomHost::setWindowedZoom(int factor)
{
    m_windowedZoom = std::clamp(factor, 1, kMaxZoom);
    if (m_mode == Mode::Windowed)
        arrange();
}

void ZoomHost::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_mode == Mode::FullScreen) {
        m_window.setMinimumSize(0, 0);
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window.showFullScreen();
        // A window manager without the full-screen state, or none at all,
        // leaves the window as it is: it is given the screen itself.
        if (const QScreen *screen = m_window.screen())
            m_window.setGeometry(screen->geometry());
    } else {
        m_window.showNormal();
    }
    arrange();
    if (m_mode == Mode::Windowed && m_window.isVisible())
        m_window.centreOnScreen();
}

void ZoomHost::toggleFullScreen()
{
    setMode(m_mode == Mode::FullScreen ? Mode::Windowed : Mode::FullScreen);
}

bool ZoomHost::isFullScreenKey(const QKeyEvent &key)
{
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return key.key() == Qt::Key_F11 || (enter && key.modifiers().testFlag(Qt::AltModifier));
}

bool ZoomHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Show && m_focusFirstControlOnShow && m_proxy)
        focusFirstControl();
    if (watched == m_view && event->type() == QEvent::KeyPress && m_proxy)
        return keyPressedInView(*static_cast<QKeyEvent *>(event));
    if (watched == m_view && event->type() == QEvent::FocusIn && m_proxy)
        tellFocusInContent();
    return false;
}

void ZoomHost::tellFocusInContent()
{
    // As the window is activated, Qt gives the focus to the view, which
    // hands it on to the embedded control; but Qt tells the screen reader
    // of the view's focus after the control's, and the screen reader keeps
    // the later one. The control's is told again once both have been.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWidget *focus = m_content.focusWidget(); focus && m_proxy)
                accessibility::tellFocus(*focus);
        },
        Qt::QueuedConnection);
}

bool ZoomHost::keyPressedInView(const QKeyEvent &key)
{
    // A window shows its controls' focus once the keyboard has moved it; Qt
    // marks the window of its focus widget so, which here is the view's.
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        if (!m_content.testAttribute(Qt::WA_KeyboardFocusChange)) {
            m_content.setAttribute(Qt::WA_KeyboardFocusChange);
            // A Tab that leaves the focus where it is (a window with one
            // control) must still show it.
            m_content.update();
        }
        return false;
    }
    // The arrows move among the options of a group, and select the one
    // reached when the one left was selected. Qt does that only for the
    // application's focus widget, which the embedded option is not.
    const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up
        || key.key() == Qt::Key_Down;
    auto *from = qobject_cast<QAbstractButton *>(m_content.focusWidget());
    if (!arrow || !from || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QAbstractButton *to = optionTowards(*from, key.key(), m_content);
    if (!to)
        return false;
    if (from->group()->exclusive() && from->isChecked() && to->isCheckable())
        to->click();
    to->setFocus(key.key() == Qt::Key_Up || key.key() == Qt::Key_Left ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void ZoomHost::enlargeLikeWindow(FormWindow &dialog) const
{
    // The dialog's place was chosen relative to the window's frame with the
    // content at the client's corner: the same point of the content, where
    // it is shown now, is its place. Full screen moves it even at 1.
    const QPoint clientOrigin = m_window.mapToGlobal(QPoint(0, 0));
    const QPoint frameMargin = clientOrigin - m_window.frameGeometry().topLeft();
    const QPoint inContent = dialog.pos() - m_window.frameGeometry().topLeft() - frameMargin;
    if (m_placement.factor > 1) {
        enlargeWindow(dialog, m_placement.factor);
    }
    dialog.move(clientOrigin + toWindow(inContent));
}

void ZoomHost::enlargeWindow(FormWindow &window, int factor)
{
    if (factor <= 1)
        return;
    auto *content = new WindowContent(window);
    auto *host = new ZoomHost(window, *content);
    host->setWindowedZoom(factor);
    // The window would give the focus to its first control as it opens;
    // embedded, its content chooses none of its own, and the keys that act
    // on the focused control would reach nothing.
    host->m_focusFirstControlOnShow = true;
    window.installEventFilter(host);
}

void ZoomHost::focusFirstControl()
{
    if (m_content.focusWidget())
        return;
    // In the tab order, the first control that is shown once the window
    // has loaded, as the window itself would choose.
    for (QWidget *next = m_content.nextInFocusChain(); next != &m_content; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && !next->isHidden() && m_content.isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

int ZoomHost::factorOf(const QWidget &window)
{
    const ZoomHost *host = window.findChild<ZoomHost *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host->placement().factor : 1;
}

QPoint ZoomHost::toWindow(QPoint contentPoint) const
{
    return m_placement.offset + contentPoint * m_placement.factor;
}

void ZoomHost::arrange()
{
    const QSize content = m_content.size();
    if (m_mode == Mode::FullScreen) {
        // The window may not have taken the screen's size yet: the window
        // manager answers later. The screen's size is what it will take.
        const QScreen *screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
        m_placement = fittedPlacement(screen ? screen->geometry().size() : content, content);
    } else {
        m_placement = windowedPlacement(m_windowedZoom);
        m_window.setFixedSize(content * m_placement.factor);
    }
    QPalette palette = m_window.palette();
    palette.setColor(
        QPalette::Window, m_mode == Mode::FullScreen ? QColor(Qt::black) : m_content.palette().color(QPalette::Window));
    m_window.setPalette(palette);

    if (m_placement.factor == 1) {
        release();
        m_content.move(m_placement.offset);
    } else {
        embed();
        m_view->setTransform(QTransform::fromScale(m_placement.factor, m_placement.factor));
        m_view->setSceneRect(QRectF(QPointF(0, 0), QSizeF(content)));
        // The view is exactly as large as the enlarged content and lies on
        // whole pixels; one centred by the view itself could fall on half pixels.
        m_view->setGeometry(QRect(m_placement.offset, content * m_placement.factor));
        zoomfactor::setOnContent(m_content, m_placement.factor);
    }
    for (SurfaceView *surface : m_content.findChildren<SurfaceView *>())
        surface->followScreen();
    m_content.update();
}

void ZoomHost::embed()
{
    if (m_proxy)
        return;
    const bool focused = m_content.isAncestorOf(QApplication::focusWidget());
    QWidget *focus = focused ? QApplication::focusWidget() : nullptr;
    // Only a widget without a parent can be embedded. It becomes a window
    // of its own that is never shown, but that a window list may still see:
    // it bears the window's title rather than the program's class name.
    m_content.setParent(nullptr);
    m_content.setWindowTitle(m_window.windowTitle());
    m_content.move(0, 0);
    m_proxy = new ContentProxy;
    accessibility::presentAsEnlarged(*m_view, m_content);
    m_proxy->setWidget(&m_content);
    m_scene->addItem(m_proxy);
    m_view->show();
    m_view->raise();
    m_view->setFocus();
    if (focus)
        focus->setFocus();
}

void ZoomHost::release()
{
    if (!m_proxy)
        return;
    m_proxy->setWidget(nullptr);
    m_scene->removeItem(m_proxy);
    delete m_proxy;
    m_proxy = nullptr;
    zoomfactor::clearOnContent(m_content);
    m_content.setParent(&m_window);
    m_content.lower();
    m_content.show();
    m_view->hide();
}
