#pragma once

#include "os/regularfile.h"
#include "story/textencoding.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// How a profile.txt is read: textencoding's rule for it (UTF-8 with the
// mark, or valid UTF-8 throughout, else CP932).
using ProfileEncoding = textencoding::Encoding;
ProfileEncoding profileEncodingOf(const QByteArray &content);
QString decodeProfileText(const QByteArray &content);

// Reads profile.txt of a story folder as every text file of a story is
// read: only a regular file, and one of a text file's size at most.
FileOpening readProfileFile(const QString &storyFolder, QByteArray &content);

// The lines of the character profile page. They are story content, not part
// of the program, so they live in a file that an author can replace: text
// as above, one line per label, "N=text" with N the label's element number.
class ProfileText {
public:
    // Lines that are not of the form "N=text" (blank lines, notes) are
    // skipped; a later line for the same element replaces an earlier one.
    static ProfileText parse(const QByteArray &content);

    // "profile.txt" in the story folder when it can be read, otherwise the
    // copy built into the program. Neither being readable gives no lines.
    static ProfileText load(const QString &storyFolder);

    // The text of an element, empty when the content has no line for it.
    QString line(int element) const { return m_lines.value(element); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }

private:
    QMap<int, QString> m_lines;
};
