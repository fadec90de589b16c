#include "tools/check/profilechecks.h"

#include "program/program.h"
#include "screens/profilepage.h"
#include "screens/profiletext.h"

#include <QDir>
#include <QFontMetrics>

namespace {

const QString kFileName = QStringLiteral("profile.txt");

} // namespace

std::vector<Finding> checkProfileText(Program &program)
{
    std::vector<Finding> findings;
    const auto warn = [&findings](int line, const QString &lineText, const QString &message) {
        findings.push_back({ Finding::Severity::Warning, kFileName, line, lineText, message });
    };
    QByteArray content;
    switch (readProfileFile(program.services.storyFolder, content)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
        return findings;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
        warn(0, {},
            QStringLiteral("profile.txt is no regular file (a folder, a named pipe or a device): the reader "
                           "ignores it and shows its built-in profile"));
        return findings;
    case FileOpening::TooLarge:
        warn(0, {},
            QStringLiteral("profile.txt is larger than %1 MB: the reader ignores it and shows its built-in profile")
                .arg(kLargestTextFileBytes / (1024 * 1024)));
        return findings;
    }
    const QString text = decodeProfileText(content);
    if (profileEncodingOf(content) == ProfileEncoding::Cp932 && text.contains(QChar(0xFFFD)))
        warn(0, {},
            QStringLiteral("the file is neither valid UTF-8 nor valid CP932: the bytes that fit neither show as "
                           "\"%1\"; save it as UTF-8")
                .arg(QChar(0xFFFD)));

    const QFontMetrics metrics(profilepage::labelFont());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The same lines ProfileText reads; anything else is a note.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool isNumber = false;
        const int element = equals > 0 ? line.left(equals).trimmed().toInt(&isNumber) : 0;
        if (!isNumber)
            continue;
        const int lineNumber = int(i) + 1;
        const QString shown = line.mid(equals + 1);
        const std::optional<profilepage::LabelPlace> place = profilepage::placeOf(element);
        if (shown.isEmpty())
            continue;
        if (!place || element == profilepage::kEmptyElement) {
            warn(lineNumber, line,
                QStringLiteral("no label of the profile page shows number %1; the numbers shown are 0 to 7, 9, 10 "
                               "and 12 to 21 (see the picture in the author's guide)")
                    .arg(element));
            continue;
        }
        const int width = metrics.horizontalAdvance(shown);
        if (width > place->width)
            warn(lineNumber, line,
                QStringLiteral("the text of label %1 is %2 pixels wide and its label %3: the page cuts off its "
                               "start; shorten it")
                    .arg(element)
                    .arg(width)
                    .arg(place->width));
    }
    return findings;
}
