#pragma once

#include "story/scenariocommand.h"

#include <cstdint>
#include <QString>
#include <QStringList>

// The rules of a message's text and of where the typewriter puts it, shared
// by the reader, the settings dialog's typing demo and the author's tools.
namespace message {

// Every "＠" of a message is the hero's name.
inline constexpr QChar kHeroMark { 0xFF20 };

// The typewriter's cells: every character, whatever its width, takes one
// 16-pixel cell; lines are 18 pixels apart. The text surface shows what
// lies left of 561 and above 81: 35 whole cells and four whole lines.
inline constexpr int kCellWidth = 16;
inline constexpr int kLineHeight = 18;
inline constexpr int kClipRight = 561;
inline constexpr int kClipBottom = 81;
inline constexpr int kWholeCells = kClipRight / kCellWidth;
inline constexpr int kWholeLines = kClipBottom / kLineHeight;
// Counting the cells and lines that show only in part: the 36th cell shows
// its first column, the fifth line its top half. Nothing past them shows.
inline constexpr int kVisibleCells = (kClipRight + kCellWidth - 1) / kCellWidth;
inline constexpr int kVisibleLines = (kClipBottom + kLineHeight - 1) / kLineHeight;

// The cells of a line: one for each character, a surrogate pair (a
// character outside the Basic Multilingual Plane, from a hero's name such
// as "𠮷野") being one character. cellCount counts them; leftCells is the
// part of the line in its first count cells.
qsizetype cellCount(QStringView line);
QStringView leftCells(QStringView line, qsizetype count);
// Calls visit(character) for each character of the line, in order.
template <typename Visit> void forEachCell(QStringView line, Visit &&visit)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar unit = line[i];
        if (unit.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, line[i + 1]));
            ++i;
        } else {
            visit(char32_t(unit.unicode()));
        }
    }
}

// A control or format character, which the text surface draws nothing
// for; it still takes its cell and its pause.
bool drawsNothing(char32_t character);

// The text with every "＠" replaced by the hero's name.
QString withHeroName(QString text, const QString &heroName);

// What the message area shows of a message on its own: the speaker, then
// the visible part of each of the first kVisibleLines lines (at most
// kVisibleCells cells), the hero's name put in. A message whose body
// is empty has no speaker, and raises that fault.
QStringList shownElements(const ScenarioCommand::Message &message, const QString &heroName);

// The balloon's left edge inside the stage's frame for a slot: (slot - 1)
// times a column's width, plus 10, in 16-bit arithmetic.
int16_t balloonLeft(int16_t slot);

// How long the typewriter waits after each character at a typing speed (0
// fast, 1 normal, 2 slow), in milliseconds; a speed of 3 types whole lines
// and does not wait. A negative speed, which only a hand-edited store can
// give, types without pauses rather than blocking the window.
int typingPauseMs(int speed);
inline bool typesWholeLines(int speed)
{
    return speed >= 3;
}

// The lines that the text surface shows after a message was typed over
// what it held: each line is drawn from the left, cell by cell, so a shorter
// line leaves the end of a longer one behind it. Only what the surface can
// show is kept: kVisibleLines lines of at most kVisibleCells cells.
void typeOver(QStringList &shown, const QStringList &elements);

} // namespace message
