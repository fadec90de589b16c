#pragma once

#include "engine/texthistory.h"
#include "stage/messageannouncer.h"

#include <QObject>

class ReadingEngine;
class TextHistoryView;
class QWidget;

// The text history of the reading and the panel that shows it over the
// window: the wheel turned up, Page Up or Up open it while a message waits;
// while it is open it takes every key, and nothing of the story moves.
class HistoryPanel : public QObject {
    Q_OBJECT
public:
    // The panel lies on the window's content; the history hears of the
    // reading from the engine as soon as it is made.
    HistoryPanel(ReadingEngine &engine, MessageAnnouncer &announcer, QWidget &content);
    ~HistoryPanel() override;

    TextHistory &history() { return m_history; }
    const TextHistory &history() const { return m_history; }
    TextHistoryView &view() { return *m_view; }
    bool isOpen() const;

    // Opens the panel, when a message waits.
    void open();
    // Closes the panel, the focus back on the message area, the waiting
    // message told again or not.
    void close(MessageAnnouncer::Waiting waiting = MessageAnnouncer::Waiting::Message);
    // A key of the window while the panel is open: the panel's own.
    void takeKey(int keyCode);
    // The wheel turned over the window; true when it opened the panel.
    bool wheelTurned(int delta);
    // The history records nothing from now on.
    void recordNothing();

private:
    ReadingEngine &m_engine;
    MessageAnnouncer &m_announcer;
    TextHistory m_history;
    TextHistoryView *m_view { nullptr };
};
