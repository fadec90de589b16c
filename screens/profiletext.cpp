#include "screens/profiletext.h"

#include <QDir>
#include <QFile>
#include <QList>

ProfileText ProfileText::parse(const QByteArray &content)
{
    ProfileText text;
    QString decoded = QString::fromUtf8(content);
    // Editors on the story's home platform like to start UTF-8 with a mark.
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    const QList<QStringView> lines = QStringView(decoded).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        bool isNumber = false;
        const int element = line.left(equals).trimmed().toInt(&isNumber);
        if (!isNumber)
            continue;
        // The text is kept as written, blanks included: the labels are
        // right-aligned, so a trailing blank moves the line on purpose.
        text.m_lines.insert(element, line.mid(equals + 1).toString());
    }
    return text;
}

ProfileText ProfileText::load(const QString &storyFolder)
{
    const QString replaced = QDir(storyFolder).filePath(QStringLiteral("profile.txt"));
    for (const QString &path : { replaced, QStringLiteral(":/assets/profile.txt") }) {
        QFile file(path);
        if (file.exists() && file.open(QIODevice::ReadOnly))
            return parse(file.readAll());
    }
    return {};
}
