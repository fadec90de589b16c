#include "engine/readingobserver.h"

#include "story/messagetext.h"

ShownMessage ShownMessage::of(int chapter, int line, bool waits, int balloonSlot, QStringList elements)
{
    ShownMessage shown;
    shown.chapter = chapter;
    shown.line = line;
    shown.waits = waits;
    shown.balloonSlot = balloonSlot;
    shown.speaker = elements.takeFirst();
    shown.lines = std::move(elements);
    return shown;
}

ShownMessage PassedMessage::shown() const
{
    return ShownMessage::of(chapter, line, waits, text.slot(), message::shownElements(text, heroName));
}
