#pragma once

#include "engine/readingobserver.h"

class TextHistory;

// The message's text on the clipboard as plain text, its speaker, then its
// lines: the waiting one on Ctrl+C, or, with the --clipboard option, every
// message as it appears, for dictionary and text-to-speech programs.
class MessageCopy : public ReadingObserver {
public:
    // everyMessage is read at each message, so it may change after.
    MessageCopy(const TextHistory &history, const bool &everyMessage);

    // The last message on the clipboard.
    void copyLastMessage();
    bool copiesEveryMessage() const { return m_everyMessage; }

    void messageShown(const ShownMessage &message) override;

private:
    const TextHistory &m_history;
    const bool &m_everyMessage;
};
