#pragma once

#include "engine/readingobserver.h"

#include <functional>
#include <QObject>
#include <QString>

class MessageAnnouncer;
class QLabel;
class ReadingEngine;

// Skipping while Ctrl is held: the messages already read, or with Shift
// every message, until Ctrl is let go or skipping ends by itself (an unread
// message, a dialog), and the mark at the top right that says which skip
// is on ("既読スキップ", "全スキップ"). The screen reader is told which
// skip comes on, and that skipping stopped at an unread message, since it
// speaks no label's new name.
class SkipWhileHeld : public QObject, public ReadingObserver {
    Q_OBJECT
public:
    // markShown runs whenever the mark comes up, for whatever else shows in
    // its place to make room.
    SkipWhileHeld(ReadingEngine &engine, QLabel &mark, MessageAnnouncer &announcer, std::function<void()> markShown);

    QLabel &mark() { return m_mark; }
    // Ctrl pressed or let go anywhere in the window, or the window no longer
    // active (Ctrl let go elsewhere is never seen). While the history is
    // open, Ctrl starts no skipping.
    void controlKey(bool held, bool historyOpen);
    // Ctrl took part in another key (Ctrl+C): no skipping until it is let go
    // and pressed again.
    void spendControl();

    void stopped(const ReadingStop &stop) override;

    // Whether the skip key is down now in a window of the program, asked of
    // the window system: for a wait that holds the key's events back (a
    // sound that waits).
    static bool skipKeyHeldNow();

private:
    void showMark(bool skipping);
    // Skipping passes unread messages too while Shift is held with Ctrl.
    void takeSkipKindFromShift();
    void unreadMessageReached();

    ReadingEngine &m_engine;
    QLabel &m_mark;
    MessageAnnouncer &m_announcer;
    // The mark's name last told to the screen reader while skipping, empty
    // once skipping has ended.
    QString m_toldName;
    std::function<void()> m_markShown;
    bool m_controlHeld { false };
    // Ctrl took part in a copy, or skipping ended at an unread message or a
    // dialog, and Ctrl is still held: no skipping until it is pressed again.
    bool m_controlSpent { false };
};
