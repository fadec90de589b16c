#include "screens/profiletext.h"

#include "story/scenariofile.h"

#include <QDir>
#include <QFile>
#include <QList>

ProfileEncoding profileEncodingOf(const QByteArray &content)
{
    return textencoding::profileEncodingOf(content);
}

QString decodeProfileText(const QByteArray &content)
{
    switch (profileEncodingOf(content)) {
    case ProfileEncoding::Utf8WithMark:
        return QString::fromUtf8(content.mid(textencoding::kUtf8MarkBytes));
    case ProfileEncoding::Utf8:
        return QString::fromUtf8(content);
    case ProfileEncoding::Cp932:
        break;
    }
    return decodeCp932(content);
}

ProfileText ProfileText::parse(const QByteArray &content)
{
    ProfileText text;
    QString decoded = decodeProfileText(content);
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

FileOpening readProfileFile(const QString &storyFolder, QByteArray &content)
{
    return readRegularFile(QDir(storyFolder).filePath(QStringLiteral("profile.txt")), kLargestTextFileBytes, content);
}

ProfileText ProfileText::load(const QString &storyFolder)
{
    QByteArray content;
    if (readProfileFile(storyFolder, content) == FileOpening::Opened)
        return parse(content);
    QFile builtIn(QStringLiteral(":/assets/profile.txt"));
    if (builtIn.open(QIODevice::ReadOnly))
        return parse(builtIn.readAll());
    return {};
}
