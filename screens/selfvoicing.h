#pragma once

#include "engine/readingobserver.h"
#include "program/program.h"

#include <QString>

class MessageAnnouncer;
class QLabel;
class QWidget;
class Speech;

// The reader's own voice: while it is on, everything the screen reader is
// told of (each message as it appears, the chapter caption, the closing
// panel) is also spoken, and the speech ends when the reading goes on past
// the message. The key says "on" or "off" on the message area and to the
// screen reader. Without a speech engine, or with a speech server that does
// not answer, turning it on says so at once, in the same two places, and
// leaves it off.
class SelfVoicing : public ReadingObserver {
public:
    // The note about a missing engine is laid on the form's message area.
    SelfVoicing(Speech *speech, Program::ReadAloud &readAloud, MessageAnnouncer &announcer, QWidget &form);
    ~SelfVoicing() override;

    // The reader's key: turns the voice on (reading out at once what is
    // shown last) or off (silencing it).
    void toggle();

    QLabel &note() { return *m_note; }

    void lineCarriedOut(const CarriedOutLine &line) override;
    void messageShown(const ShownMessage &message) override;
    void stopped(const ReadingStop &stop) override;

private:
    void announced(const QString &text);
    void tellState(const QString &note);
    void readerWentOn();

    Speech *m_speech { nullptr };
    Program::ReadAloud &m_readAloud;
    MessageAnnouncer &m_announcer;
    QLabel *m_note { nullptr };
    // What was spoken since the reader last went on, and whether the reader
    // has gone on since the last stop that waited for them.
    QString m_spoken;
    bool m_waitingForReader { false };
};
