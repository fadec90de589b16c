#include "forms/formwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

FormWindow *formShownIn(const QWindow &window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == &window)
            return qobject_cast<FormWindow *>(widget);
    }
    return nullptr;
}

// Gives a window its keys where the window system delivers them: to the
// window itself, before Qt hands the key to the focused control. There each
// press is seen exactly once. Seen at the controls instead, one press would
// come again at every parent it travels up through, and a key that advanced
// the reading could advance it once more at the next one.
class KeyPreviewFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || watched->isWidgetType())
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        FormWindow *form = window ? formShownIn(*window) : nullptr;
        if (!form)
            return false;
        auto &key = *static_cast<QKeyEvent *>(event);
        if (type == QEvent::KeyRelease) {
            form->windowKeyRelease(key);
            return false;
        }
        return form->windowKeyPress(key);
    }
};

// Set once the program has been asked to end; from then on no window may
// refuse to close, or the request would be lost.
bool g_programEnding = false;

} // namespace

FormWindow::FormWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void FormWindow::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    formLoad();
}

void FormWindow::runModalLoop()
{
    load();
    if (m_unloaded)
        return;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &FormWindow::unloaded, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (!m_unloaded)
        loop.exec();
}

void FormWindow::unload()
{
    if (m_unloaded)
        return;
    finishUnload();
}

void FormWindow::closeAllForProgramEnd()
{
    g_programEnding = true;
    // Qt closes the modal windows first, then the others, and ends every
    // event loop only once all of them have closed.
    QCoreApplication::quit();
}

void FormWindow::keyDown(int &, Qt::KeyboardModifiers)
{
}

bool FormWindow::windowKeyPress(QKeyEvent &event)
{
    if (!m_keyPreview)
        return false;
    int keyCode = formsKeyCode(event);
    if (keyCode == 0)
        return false;
    keyDown(keyCode, event.modifiers());
    // A key code set to 0 is handled: no control of the window gets it.
    return keyCode == 0;
}

void FormWindow::setFixedClientSize(int width, int height)
{
    setFixedSize(width, height);
}

namespace {

// The frame that the window manager put round the last window it framed.
// Every window of the program has the same kind of frame or none, so it is
// the best guess for a window not framed yet.
QMargins &lastFrame()
{
    static QMargins frame;
    return frame;
}

QMargins frameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom());
}

} // namespace

QPoint centredFrameTopLeft(const QRect &available, QSize clientSize, const QMargins &frame)
{
    const QSize outer = clientSize.grownBy(frame);
    return QPoint(available.x() + (available.width() - outer.width()) / 2,
        available.y() + (available.height() - outer.height()) / 2);
}

void FormWindow::centreOnScreen()
{
    const QMargins frame = frameMargins(*this);
    m_centreWhenFramed = frame.isNull();
    placeCentred();
}

void FormWindow::placeCentred()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame = frameMargins(*this);
    if (frame.isNull())
        frame = lastFrame();
    // A top-level widget's position is that of its frame.
    move(centredFrameTopLeft(screen->availableGeometry(), size(), frame));
}

bool FormWindow::event(QEvent *event)
{
    // The window manager frames a window after it is shown and then moves it
    // by the frame's size; that is when the frame becomes known. A frameless
    // window never gets one, and a window that the reader has moved since is
    // left where it is.
    const bool result = QWidget::event(event);
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()) {
        const QMargins frame = frameMargins(*this);
        if (!frame.isNull()) {
            lastFrame() = frame;
            if (m_centreWhenFramed) {
                m_centreWhenFramed = false;
                placeCentred();
            }
        }
    }
    return result;
}

void FormWindow::installKeyPreview()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new KeyPreviewFilter(qApp);
    qApp->installEventFilter(installed);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!queryUnload() && !g_programEnding) {
        event->ignore();
        return;
    }
    event->accept();
    finishUnload();
}

void FormWindow::finishUnload()
{
    m_unloaded = true;
    m_keyPreview = false;
    formUnload();
    hide();
    emit unloaded();
}

bool isButtonEnter(const QKeyEvent &event)
{
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return enter && !(event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
}

int formsKeyCode(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    const int key = event.key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    // Page Up, Page Down, End, Home and the arrows: 33 to 40.
    switch (key) {
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    default:
        return 0;
    }
}
