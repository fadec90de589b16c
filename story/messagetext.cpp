/*
 * Works out what the text surface shows of a message, measured in cells rather than UTF-16 units.
 * shownElements builds a list of the speaker and the visible lines, and typeOver lays such a list
 * over the lines already shown. Both cut with leftCells, which keeps surrogate pairs whole.
 */
#include "story/messagetext.h"

#include "story/int16.h"

#include <algorithm>

namespace message {

qsizetype cellCount(QStringView line)
{
    qsizetype cells = 0;
    forEachCell(line, [&cells](char32_t) { ++cells; });
    return cells;
}

QStringView leftCells(QStringView line, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype cells = 0; cells < count && end < line.size(); ++cells) {
        // An unpaired surrogate takes one cell, as in forEachCell, so both agree on every line.
        const bool pair = line[end].isHighSurrogate() && end + 1 < line.size() && line[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return line.left(end);
}

bool drawsNothing(char32_t character)
{
    const QChar::Category category = QChar::category(character);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString withHeroName(QString text, const QString &heroName)
{
    return text.replace(kHeroMark, heroName);
}

QStringList shownElements(const ScenarioCommand::Message &message, const QString &heroName)
{
    QStringList elements;
    elements.reserve(kVisibleLines + 1);
    elements << withHeroName(message.speaker().toString(), heroName);
    for (const QStringView written : message.lines()) {
        // The speaker is already in the list, so it is full at six elements: one speaker and five
        // lines.
        if (elements.size() > kVisibleLines)
            break;
        // The name goes in before the cut, since its length shifts what falls within the 36 cells.
        const QString line = withHeroName(written.toString(), heroName);
        elements << leftCells(line, kVisibleCells).toString();
    }
    return elements;
}

int16_t balloonLeft(int16_t slot)
{
    // Slot 3 gives 2 * 200 + 10 = 410; from slot 165 the product passes 32767 and throws.
    return int16::add(int16::multiply(int16::add(slot, -1), 200), 10);
}

int typingPauseMs(int speed)
{
    if (typesWholeLines(speed))
        return 0;
    // Speeds 0, 1 and 2 wait 50, 100 and 150 ms.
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
        const QStringView typed = leftCells(elements[i], kVisibleCells);
        // The new text covers the start of what was shown, cell for cell;
        // what lies beyond it stays. Written in place, as a replay types
        // over every message.
        const qsizetype covered = leftCells(line, cellCount(typed)).size();
        // A line covered to its end is replaced whole. Otherwise its tail stays: "ab" over "wxyz"
        // gives "abyz", and an empty element changes nothing.
        if (covered >= line.size())
            line = typed.size() == elements[i].size() ? elements[i] : typed.toString();
        else
            line.replace(qsizetype(0), covered, typed.data(), typed.size());
    }
}

} // namespace message
