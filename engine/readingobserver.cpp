#include "engine/readingobserver.h"

#include "story/messagetext.h"

ShownMessage ShownMessage::of(
    int chapter, int line, bool waits, const ScenarioCommand::Message &text, QStringList elements)
{
    ShownMessage shown;
    shown.chapter = chapter;
    shown.line = line;
    shown.waits = waits;
    shown.balloonSlot = text.slot();
    shown.speaker = elements.takeFirst();
    shown.lines = std::move(elements);
    return shown;
}

ShownMessage PassedMessage::shown() const
{
    return ShownMessage::of(chapter, line, waits, text, message::shownElements(text, heroName));
}
