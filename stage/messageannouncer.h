#pragma once

#include "engine/readingobserver.h"

#include <functional>
#include <QString>

class MessageWindow;
class QWidget;

// Tells a screen reader what the reading window shows, from the reading
// engine's own account of it rather than from the pixels: every message
// typed on the screen, waiting or not (the speaker, then the lines, the
// hero's name put in), the chapter caption and the closing panel, each once
// and in the order they appear.
//
// Qt 6.4 has no announcement of its own for a screen reader to speak, and
// Orca drops name changes of labels. What screen readers do speak is text
// inserted into the focused terminal with the caret after it, so the text
// surface is presented as read-only text of that kind, holds the focus for
// as long as the window is open, and each announcement replaces its text.
// The keys still reach the window first, through its key preview, so the
// focus changes nothing for a reader who looks at the screen.
class MessageAnnouncer : public ReadingObserver {
public:
    // Names the controls of the message area and of the stage for the
    // screen reader. stage is the stage's view.
    MessageAnnouncer(MessageWindow &messageWindow, QWidget &stage);

    // Makes the text the accessible name of the text surface and has the
    // screen reader told, also when the text is the one it had.
    void announce(const QString &text);
    const QString &lastAnnouncement() const { return m_lastAnnouncement; }
    // Tells the screen reader a short note of the program's own (what a key
    // did), on a line before the last announcement, which stays there to be
    // read again and stays what it was.
    void tell(const QString &note);
    // Tells the note with the next announcement, before its text: what
    // happened on the way to it (skipping that stopped there).
    void tellWithNextAnnouncement(const QString &note);

    // Gives the focus back to the text surface once a window over it (a
    // dialog, the history) has closed, and tells the screen reader again of
    // the waiting message, when there is one.
    enum class Waiting { Message, Nothing };
    void focusAgain(Waiting waiting);

    // Runs after every announcement, with its text.
    std::function<void(const QString &text)> announced;
    // Asked as a waiting message at the line is told of: a line that the
    // screen reader hears after it, or nothing.
    std::function<QString(int line)> messageHint;

    void lineCarriedOut(const CarriedOutLine &line) override;
    void messageShown(const ShownMessage &message) override;
    void stopped(const ReadingStop &stop) override;

private:
    void announceMessage(int line, const QString &speaker, const QStringList &lines);

    MessageWindow &m_messageWindow;
    QString m_noteForNext;
    QString m_lastAnnouncement;
    // Whether a message was told of since the last stop: a message reached
    // again by going back in the history is carried out silently and is
    // told of at its stop instead.
    bool m_messageSinceStop { false };
};

// A message as it is read out: the speaker's name, then each line that has
// text, one to a line.
QString readableMessage(const QString &speaker, const QStringList &lines);
