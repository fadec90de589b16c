#include "stage/messageannouncer.h"

#include "platform/accessibility.h"
#include "platform/clickablelabel.h"
#include "platform/surfaceview.h"
#include "stage/messagewindow.h"

#include <QLabel>

MessageAnnouncer::MessageAnnouncer(MessageWindow &messageWindow, QWidget &stage)
    : m_messageWindow(messageWindow)
{
    stage.setAccessibleName(QStringLiteral("Stage"));
    stage.setAccessibleDescription(QStringLiteral("A click opens the reader settings."));

    SurfaceView &text = messageWindow.textSurface();
    accessibility::presentAsText(text);
    text.setAccessibleDescription(QStringLiteral("Message"));
    text.setFocusPolicy(Qt::StrongFocus);
    text.setFocus(Qt::OtherFocusReason);

    accessibility::presentAsButton(messageWindow.nextMark(), QStringLiteral("Next message"));
    // The balloon only points at the speaker, whose name is read out.
    accessibility::hideFromReaders(messageWindow.balloon());
    accessibility::presentAsGroup(messageWindow.closingPanel(), QStringLiteral("End of the story"));
}

void MessageAnnouncer::announce(const QString &text)
{
    m_lastAnnouncement = text;
    accessibility::renameAndAnnounce(m_messageWindow.textSurface(), text);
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

void MessageAnnouncer::stopped(const ReadingStop &stop)
{
    switch (stop.kind) {
    case ReadingStop::Kind::Message:
        announce(readableMessage(stop));
        break;
    case ReadingStop::Kind::ClosingPanel: {
        QStringList panel;
        for (const QLabel *label : m_messageWindow.closingPanel().findChildren<QLabel *>())
            panel << label->text();
        announce(panel.join(u'\n'));
        break;
    }
    case ReadingStop::Kind::Pause:
    case ReadingStop::Kind::ChapterEnd:
        break;
    }
}

QString readableMessage(const ReadingStop &stop)
{
    QStringList parts;
    if (!stop.speaker.isEmpty())
        parts << stop.speaker;
    for (const QString &line : stop.lines) {
        if (!line.isEmpty())
            parts << line;
    }
    return parts.join(u'\n');
}
