#include "screens/outofsightreplay.h"

#include "screens/readingwindow.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

OutOfSightReplay::OutOfSightReplay(ReadingWindow &window)
    : m_window(window)
{
    m_window.setUpdatesEnabled(false);
    m_window.stage().setCompositionDeferred(true);
    m_window.messageWindow().setTypingDeferred(true);
}

OutOfSightReplay::~OutOfSightReplay()
{
    m_window.messageWindow().setTypingDeferred(false);
    m_window.stage().setCompositionDeferred(false);
    m_window.setUpdatesEnabled(true);
    m_window.update();
}
