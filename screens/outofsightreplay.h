#pragma once

class MessageWindow;
class QWidget;
class Stage;

// While it lives, the reading window carries its chapter out out of sight:
// nothing of the window is painted, the stage composes only the columns
// that can still show and the message area notes its text and marks
// instead of drawing them. Its end shows the outcome in one paint, the same
// pixels as a reading that had drawn every line on the way. For a silent
// replay that ends at a stop: a reading that goes on past it with window
// messages running must not be out of sight.
class OutOfSightReplay {
public:
    OutOfSightReplay(QWidget &window, Stage &stage, MessageWindow &messageWindow);
    ~OutOfSightReplay();
    OutOfSightReplay(const OutOfSightReplay &) = delete;
    OutOfSightReplay &operator=(const OutOfSightReplay &) = delete;

private:
    QWidget &m_window;
    Stage &m_stage;
    MessageWindow &m_messageWindow;
};
