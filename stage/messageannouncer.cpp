#include "stage/messageannouncer.h"

#include "forms/accessibility.h"
#include "forms/clickablelabel.h"
#include "forms/surfaceview.h"
#include "stage/messagewindow.h"

#include <QLabel>
#include <utility>

MessageAnnouncer::MessageAnnouncer(MessageWindow &messageWindow, QWidget &stage)
    : m_messageWindow(messageWindow)
{
    stage.setAccessibleName(QStringLiteral("Stage"));
    stage.setAccessibleDescription(QStringLiteral("A click opens the reader settings."));

    SurfaceView &text = messageWindow.textSurface();
    accessibility::presentAsLiveText(text, QStringLiteral("Message"));
    text.setFocusPolicy(Qt::StrongFocus);
    text.setFocus(Qt::OtherFocusReason);

    accessibility::presentAsButton(messageWindow.nextMark(), QStringLiteral("Next message"));
    // The balloon only points at the speaker, whose name is read out.
    accessibility::hideFromReaders(messageWindow.balloon());
    accessibility::presentAsGroup(messageWindow.closingPanel(), QStringLiteral("End of the story"));
    // The story gives the closing panel no key; the window's close request
    // is the way out.
    messageWindow.closingPanel().setAccessibleDescription(
        QStringLiteral("Alt+F4, the window's close request, closes the reading window."));
}

void MessageAnnouncer::announce(const QString &text)
{
    m_lastAnnouncement = text;
    // The note is heard first but is not part of what is read again.
    const QString note = std::exchange(m_noteForNext, QString());
    accessibility::replaceLiveText(m_messageWindow.textSurface(), note.isEmpty() ? text : note + u'\n' + text);
    if (announced)
        announced(text);
}

void MessageAnnouncer::lineCarriedOut(const CarriedOutLine &line)
{
    // The caption stands on the stage without a stop: it is read out as it
    // appears, with the text that the window has just given it.
    if (line.command.kind() == ScenarioCommand::Kind::ChapterCaption)
        announce(m_messageWindow.chapterCaption().text());
}

void MessageAnnouncer::tell(const QString &note)
{
    accessibility::tellBeforeLiveText(m_messageWindow.textSurface(), note);
}

void MessageAnnouncer::tellWithNextAnnouncement(const QString &note)
{
    m_noteForNext = note;
}

void MessageAnnouncer::focusAgain(Waiting waiting)
{
    SurfaceView &text = m_messageWindow.textSurface();
    accessibility::giveFocusBack(text);
    // Told after the focus, so that the screen reader, which reads the
    // events in turn, speaks it from the message area.
    if (waiting == Waiting::Message)
        accessibility::replaceLiveTextOnceFocused(text, m_lastAnnouncement);
}

void MessageAnnouncer::announceMessage(int line, const QString &speaker, const QStringList &lines)
{
    QString text = readableMessage(speaker, lines);
    const QString hint = messageHint ? messageHint(line) : QString();
    if (!hint.isEmpty())
        text += u'\n' + hint;
    announce(text);
}

void MessageAnnouncer::messageShown(const ShownMessage &message)
{
    m_messageSinceStop = true;
    if (message.waits)
        announceMessage(message.line, message.speaker, message.lines);
    else
        announce(readableMessage(message.speaker, message.lines));
}

void MessageAnnouncer::stopped(const ReadingStop &stop)
{
    const bool toldOfMessage = std::exchange(m_messageSinceStop, false);
    switch (stop.kind) {
    case ReadingStop::Kind::Message:
        if (!toldOfMessage)
            announceMessage(stop.line, stop.speaker, stop.lines);
        break;
    case ReadingStop::Kind::ClosingPanel: {
        QStringList panel;
        for (const QLabel *label : m_messageWindow.closingPanel().findChildren<QLabel *>())
            panel << label->text();
        // Orca reads no description of a group; the way out is told with
        // the panel's text.
        panel << m_messageWindow.closingPanel().accessibleDescription();
        announce(panel.join(u'\n'));
        break;
    }
    case ReadingStop::Kind::Pause:
    case ReadingStop::Kind::ChapterEnd:
        break;
    }
}

QString readableMessage(const QString &speaker, const QStringList &lines)
{
    QStringList parts;
    if (!speaker.isEmpty())
        parts << speaker;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join(u'\n');
}
