#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Checks of a story's text for what the reader reads without complaint but
// not as the author meant. Each gives the warning's text, or an empty text
// when there is nothing to say.
namespace textchecks {

// A line that starts with blanks and then a command key: the reader takes
// every line that does not start with a key for a comment.
QString blankBeforeKeyWarning(const QString &line);

// A line that looks like a command but whose key is none: a lower-case
// letter or a full-width character where the reader compares the key
// exactly ("b,1", "３,1"), or a letter past E. The reader skips it as a
// comment.
QString unknownKeyWarning(const QString &line);

// A message line, after the first, that starts with a blank: an ASCII comma
// in the text ("Yes, I will") ends one message line and starts the next.
// elements are the message's speaker and then its lines, with the hero's
// name put in.
QString splitMessageWarning(const QStringList &elements);

// A message line that holds control characters (a NUL, an escape, a form
// feed): the reader draws nothing for them, but each takes its cell and
// its pause.
QString controlCharacterWarning(const QString &line);

// A chapter file that is valid UTF-8 with characters beyond ASCII but no
// byte-order mark, which the reader reads as CP932.
QString utf8WithoutMarkWarning(const QByteArray &content);

} // namespace textchecks

namespace textchecks {

// A file named in one letter case and found in another.
QString letterCaseWarning(const QString &asWritten, const QString &found);

} // namespace textchecks
