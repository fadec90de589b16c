#pragma once

#include "engine/readingobserver.h"

#include <functional>
#include <QString>

class MessageWindow;
class QWidget;

// Tells a screen reader what the reading window shows, from the reading
// engine's own account of it rather than from the pixels: every waiting
// message (the speaker, then the lines, the hero's name put in), the
// chapter caption and the closing panel.
//
// Qt has no announcement of its own for a screen reader to speak, but a
// screen reader reads out the new name of the object that has the focus.
// The text surface is therefore given the focus for as long as the window
// is open, and each announcement becomes its accessible name, which its
// text interface offers for reading over again. The keys still reach the
// window first, through its key preview, so the focus changes nothing for a
// reader who looks at the screen.
class MessageAnnouncer : public ReadingObserver {
public:
    // Names the controls of the message area and of the stage for the
    // screen reader. stage is the stage's view.
    MessageAnnouncer(MessageWindow &messageWindow, QWidget &stage);

    // Makes the text the accessible name of the text surface and has the
    // screen reader told, also when the text is the one it had.
    void announce(const QString &text);
    const QString &lastAnnouncement() const { return m_lastAnnouncement; }

    // Runs after every announcement, with its text.
    std::function<void(const QString &text)> announced;

    void lineCarriedOut(const CarriedOutLine &line) override;
    void stopped(const ReadingStop &stop) override;

private:
    MessageWindow &m_messageWindow;
    QString m_lastAnnouncement;
};

// A message as it is read out: the speaker's name, then each line that has
// text, one to a line.
QString readableMessage(const ReadingStop &stop);
