/*
 * Puts message text on the clipboard, on request from the history or directly from each message as
 * it is shown.
 */
#include "screens/messagecopy.h"

#include "engine/texthistory.h"

#include <QClipboard>
#include <QGuiApplication>

MessageCopy::MessageCopy(const TextHistory &history, const bool &everyMessage)
    : m_history(history)
    , m_everyMessage(everyMessage)
{
}

void MessageCopy::copyLastMessage()
{
    const QString text = m_history.lastMessageText();
    // With no message text, the clipboard keeps its content.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void MessageCopy::messageShown(const ShownMessage &message)
{
    if (m_everyMessage)
        QGuiApplication::clipboard()->setText(TextHistory::plainText(message.speaker, message.lines));
}
