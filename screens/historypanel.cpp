/*
 * Opening the panel holds the engine and closing it releases the hold, so an open() that goes
 * through needs a matching close().
 */
#include "screens/historypanel.h"

#include "engine/readingengine.h"
#include "screens/texthistoryview.h"

HistoryPanel::HistoryPanel(ReadingEngine &engine, MessageAnnouncer &announcer, QWidget &content)
    : m_engine(engine)
    , m_announcer(announcer)
{
    m_engine.addObserver(m_history);
    m_view = new TextHistoryView(m_history, content);
    connect(m_view, &TextHistoryView::closeRequested, this, [this] { close(); });
}

HistoryPanel::~HistoryPanel()
{
    m_engine.removeObserver(m_history);
}

bool HistoryPanel::isOpen() const
{
    // isHidden() tells whether the view itself was hidden, so the panel still counts as open while
    // its window is not on screen.
    return !m_view->isHidden();
}

void HistoryPanel::open()
{
    if (isOpen() || !m_engine.isWaitingForReader())
        return;
    m_engine.setHeld(true);
    m_view->open();
}

void HistoryPanel::close(MessageAnnouncer::Waiting waiting)
{
    if (!isOpen())
        return;
    m_view->hide();
    m_announcer.focusAgain(waiting);
    m_engine.setHeld(false);
}

void HistoryPanel::takeKey(int keyCode)
{
    m_view->handleKey(keyCode);
}

bool HistoryPanel::wheelTurned(int delta)
{
    // These repeat the guards of open(), so true means the panel did open.
    if (isOpen() || delta <= 0 || !m_engine.isWaitingForReader())
        return false;
    open();
    return true;
}

void HistoryPanel::recordNothing()
{
    m_engine.removeObserver(m_history);
}
