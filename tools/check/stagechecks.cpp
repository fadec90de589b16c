#include "tools/check/stagechecks.h"

namespace stagechecks {

namespace {

const char *columnName(int column)
{
    static const char *const names[] = { "left", "middle", "right" };
    return names[column];
}

} // namespace

void ColumnWatch::characterLine(int column, bool shown)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns[size_t(column)] = Column { shown, QString() };
}

void ColumnWatch::eventPictureLine(const QString &where)
{
    for (Column &column : m_columns) {
        if (column.showsCharacter)
            column = Column { false, where };
    }
}

void ColumnWatch::stageRedrawn()
{
    // The columns stay empty; which event picture emptied one is still
    // what the author needs to know.
    for (Column &column : m_columns)
        column.showsCharacter = false;
}

QString ColumnWatch::balloonWarning(int slot) const
{
    const int column = slot - 1;
    if (column < 0 || column >= int(m_columns.size()) || m_columns[size_t(column)].emptiedAt.isEmpty())
        return {};
    return QStringLiteral("the balloon stands over the %1 column, whose character the event picture at %2 took off "
                          "the stage (a 4 line removes every character, 4,0 too); show the character again with "
                          "%3,id after the event picture")
        .arg(QLatin1String(columnName(column)), m_columns[size_t(column)].emptiedAt)
        .arg(5 + column);
}

} // namespace stagechecks
