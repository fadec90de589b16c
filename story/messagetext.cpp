#include "story/messagetext.h"

#include "story/int16.h"

#include <algorithm>

namespace message {

int16_t balloonSlotOf(QStringView argument)
{
    return int16::fromText(argument.left(1).toString());
}

QStringView bodyOf(QStringView argument)
{
    return argument.mid(std::min<qsizetype>(2, argument.size()));
}

Text parse(const QString &argument, const QString &heroName)
{
    Text text;
    text.balloonSlot = balloonSlotOf(argument);
    const QString body = bodyOf(argument).toString();
    // An empty body splits into no elements at all, so the speaker is read
    // past the end: the text was too short to hold a message.
    if (!body.isEmpty())
        text.elements = body.split(QLatin1Char(','));
    for (QString &element : text.elements)
        element = withHeroName(std::move(element), heroName);
    return text;
}

QString withHeroName(QString text, const QString &heroName)
{
    return text.replace(kHeroMark, heroName);
}

int16_t balloonLeft(int16_t slot)
{
    return int16::add(int16::multiply(int16::add(slot, -1), 200), 10);
}

int typingPauseMs(int speed)
{
    if (typesWholeLines(speed))
        return 0;
    const int pause = (speed + 1) * 50;
    return pause > 0 ? pause : 0;
}

void typeOver(QStringList &shown, const QStringList &elements)
{
    const qsizetype lines = std::min<qsizetype>(elements.size(), kVisibleLines + 1);
    for (qsizetype i = 1; i < lines; ++i) {
        while (shown.size() < i)
            shown.append(QString());
        QString &line = shown[i - 1];
        const QStringView typed = QStringView(elements[i]).left(kVisibleCells);
        line = typed.toString() + line.mid(typed.size());
    }
}

} // namespace message
