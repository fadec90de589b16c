#pragma once

#include <array>
#include <QString>

// Checks of what the stage shows when a message appears, followed line by
// line in reading order.
namespace stagechecks {

// Which of the three character columns lost its character to an event
// picture: a 4 line, whatever its number, takes every character off the
// stage, and a balloon put over such a column afterwards points at nobody.
class ColumnWatch {
public:
    // A 5, 6 or 7 line: the column (0 to 2) shows a character, or is
    // cleared on purpose with id 0.
    void characterLine(int column, bool shown);
    // A 4 line at where ("dat/r01:12"): every column that showed a
    // character has lost it.
    void eventPictureLine(const QString &where);
    // A 3 or A line: the stage is drawn afresh without characters.
    void stageRedrawn();

    // The warning for a balloon in slot 1 to 3 over its column; empty when
    // the column's character was not taken off by an event picture.
    QString balloonWarning(int slot) const;

private:
    struct Column {
        bool showsCharacter { false };
        // The event picture line that took the column's character off, as
        // long as no character line has filled or cleared the column since.
        QString emptiedAt;
    };
    std::array<Column, 3> m_columns;
};

} // namespace stagechecks
