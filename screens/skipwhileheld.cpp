#include "screens/skipwhileheld.h"

#include "engine/readingengine.h"
#include "stage/messageannouncer.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

const QString kStoppedAtUnread = QStringLiteral("Skipping stopped at an unread message");

} // namespace

SkipWhileHeld::SkipWhileHeld(
    ReadingEngine &engine, QLabel &mark, MessageAnnouncer &announcer, std::function<void()> markShown)
    : m_engine(engine)
    , m_mark(mark)
    , m_announcer(announcer)
    , m_markShown(std::move(markShown))
{
    showMark(false);
    connect(&engine, &ReadingEngine::skippingChanged, this, &SkipWhileHeld::showMark);
    // Shift may have gone down since Ctrl did.
    connect(&engine, &ReadingEngine::unreadMessageReached, this, &SkipWhileHeld::unreadMessageReached);
}

void SkipWhileHeld::unreadMessageReached()
{
    takeSkipKindFromShift();
    // The message is typed next and waits; the reader hears why with it.
    if (m_engine.skipKind() == ReadingEngine::SkipKind::ReadMessages)
        m_announcer.tellWithNextAnnouncement(kStoppedAtUnread);
}

void SkipWhileHeld::controlKey(bool held, bool historyOpen)
{
    m_controlHeld = held;
    if (!held)
        m_controlSpent = false;
    if (held && (historyOpen || m_controlSpent))
        return;
    if (held)
        takeSkipKindFromShift();
    m_engine.setSkipping(held);
}

void SkipWhileHeld::spendControl()
{
    m_controlSpent = true;
    m_engine.setSkipping(false);
}

void SkipWhileHeld::takeSkipKindFromShift()
{
    // Asked of the window system rather than taken from the key events: Shift
    // may go down before Ctrl or after it, and it reaches no key routine of
    // the window on its own.
    const bool everything = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    m_engine.setSkipKind(everything ? ReadingEngine::SkipKind::Everything : ReadingEngine::SkipKind::ReadMessages);
    if (m_engine.isSkipping())
        showMark(true);
}

void SkipWhileHeld::showMark(bool skipping)
{
    // Skipping that ended by itself (an unread message, a dialog) stays
    // ended while Ctrl is held; pressing it again goes on.
    if (!skipping && m_controlHeld)
        m_controlSpent = true;
    const bool everything = m_engine.skipKind() == ReadingEngine::SkipKind::Everything;
    m_mark.setText(everything ? QStringLiteral("全スキップ ▶▶") : QStringLiteral("既読スキップ ▶▶"));
    m_mark.setAccessibleName(
        everything ? QStringLiteral("Skipping every message") : QStringLiteral("Skipping read messages"));
    m_mark.setAccessibleDescription(everything
            ? QStringLiteral("Ctrl+Shift skips read and unread messages alike until it is let go.")
            : QStringLiteral("Ctrl skips the messages already read and stops at the first unread one."));
    m_mark.setVisible(skipping);
    if (!skipping) {
        m_toldName.clear();
        return;
    }
    m_markShown();
    m_mark.raise();
    // Told as skipping comes on and when Shift changes its kind, not again
    // at every stop that it passes.
    if (m_toldName != m_mark.accessibleName()) {
        m_toldName = m_mark.accessibleName();
        m_announcer.tell(m_toldName);
    }
}

void SkipWhileHeld::stopped(const ReadingStop &)
{
    // Shift pressed or let go while Ctrl is held counts from the next stop on.
    if (m_engine.isSkipping())
        takeSkipKindFromShift();
}

bool SkipWhileHeld::skipKeyHeldNow()
{
    // A key held in another program's window reaches no window of this one.
    return QGuiApplication::focusWindow() != nullptr
        && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}
