/*
 * Defers three kinds of drawing for its lifetime and resumes them in reverse order, the window's
 * own updates last.
 */
#include "screens/outofsightreplay.h"

#include "stage/messagewindow.h"
#include "stage/stage.h"

#include <QWidget>

OutOfSightReplay::OutOfSightReplay(QWidget &window, Stage &stage, MessageWindow &messageWindow)
    : m_window(window)
    , m_stage(stage)
    , m_messageWindow(messageWindow)
{
    m_window.setUpdatesEnabled(false);
    m_stage.setCompositionDeferred(true);
    m_messageWindow.setTypingDeferred(true);
}

OutOfSightReplay::~OutOfSightReplay()
{
    m_messageWindow.setTypingDeferred(false);
    m_stage.setCompositionDeferred(false);
    m_window.setUpdatesEnabled(true);
    // This only schedules the paint, which follows from the event loop.
    m_window.update();
}
