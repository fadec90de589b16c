#pragma once

#include <QEventLoop>
#include <QWidget>

class QKeyEvent;

// A top-level window of the program with the forms runtime's life cycle:
// loaded when shown, unloaded when closed, shown modally over its opener.
// Unlike QDialog it neither closes on Escape nor presses a default button on
// Enter; a window that has no way out but its own button refuses the close box.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(QWidget *parent = nullptr);

    // Runs the load routine once; the modal runner calls it before showing.
    void load();
    bool isLoaded() const { return m_loaded; }
    bool isUnloaded() const { return m_unloaded; }

    // Shows the window application-modal and returns once it has unloaded.
    void runModalLoop();

    // Closes and unloads the window, whatever queryUnload says.
    void unload();

    // Ends the program's event loops when the system asks the program to
    // end, closing every window from the topmost modal one down as a close
    // request would. A window whose only way out is its own button (a
    // dialog without cancel) is closed too, its choices left unapplied.
    static void closeAllForProgramEnd();

    // The window's key preview: when on, keyDown sees every key pressed in the
    // window before the focused control does.
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

    // The window's KeyDown. Setting keyCode to 0 consumes the key.
    virtual void keyDown(int &keyCode, Qt::KeyboardModifiers shift);

    // A key as the window system delivers it to this window, before Qt hands
    // it to the focused control and on up through that control's parents:
    // each press reaches this once, whichever control has the focus. True
    // when the window takes the key, so that no control gets it. The press
    // runs the key preview; the release is only seen.
    virtual bool windowKeyPress(QKeyEvent &event);
    virtual void windowKeyRelease(QKeyEvent &event) { (void)event; }

    // Sets the client size and fixes it, and centres the window on its screen.
    void setFixedClientSize(int width, int height);
    // Centres the window's frame, title bar included, on its screen. Before
    // the window manager has framed the window its frame is not known: the
    // frame of the last window framed stands in for it, and the window is
    // centred once more as soon as its own frame is known.
    void centreOnScreen();

    // Installs the application-wide filter that gives each window its keys
    // as the window system delivers them (windowKeyPress).
    static void installKeyPreview();

signals:
    void unloaded();

protected:
    virtual void formLoad() { }
    virtual void formUnload() { }
    // Whether the close box (or the window manager) may close the window.
    virtual bool queryUnload() { return true; }

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void finishUnload();
    void placeCentred();

    bool m_loaded { false };
    bool m_unloaded { false };
    bool m_keyPreview { false };
    // Centred before its frame was known: centred again once it is.
    bool m_centreWhenFramed { false };
};

// Where the frame's top-left corner lies when a window of the client size,
// with the frame's margins round it, stands in the middle of available.
QPoint centredFrameTopLeft(const QRect &available, QSize clientSize, const QMargins &frame);

// Maps a Qt key to the forms runtime's key code (13 Enter, 32 Space, ...).
int formsKeyCode(const QKeyEvent &event);

// Whether the key is the Enter that presses a button: Return or the keypad's
// Enter, alone or with Shift. Held with Alt, Ctrl or Meta it is another key
// (Alt+Enter shows the reading window full screen) and presses nothing.
bool isButtonEnter(const QKeyEvent &event);

// The forms runtime's codes of the keys that the windows look at.
namespace formskeys {
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kUp = 38;
inline constexpr int kDown = 40;
} // namespace formskeys
