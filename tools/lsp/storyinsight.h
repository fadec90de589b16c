#pragma once

#include <QString>
#include <vector>

// What the language server tells an author about a line of a chapter: what
// its command does, the files it reads, what may follow the cursor, and the
// chapter's messages. Each reads the story folder as the reader would.
namespace storyinsight {

// What the command of a line does, in a few words; empty for a line that
// is no command (a comment).
QString commandMeaning(QChar key);

// The story file that the item under the cursor reads (a picture, a
// sound), found as the reader finds it; empty when it reads none.
QString fileAt(const QString &storyFolder, const QString &line, int column);

// Markdown for a hover: the command's meaning; for a picture or sound the
// file, its size and format; for a message its text as shown, with the
// default hero name put in and the cut-off part marked.
QString hover(const QString &storyFolder, const QString &line, int column);

struct Completion {
    QString label;
    QString detail;
    QString insertText;
    enum class Kind { Command, Number, File } kind { Kind::Command };
};
// What may be written at the end of prefix (the line up to the cursor):
// the command keys at the start of a line; after a picture command's comma
// the numbers of the pictures in img/; after a sound command's comma the
// files in snd/.
std::vector<Completion> completions(const QString &storyFolder, const QString &prefix);

// A message of a chapter, for an editor's outline.
struct MessageEntry {
    int line { 0 }; // 0-based
    int length { 0 }; // of the line, in UTF-16 code units
    QString speaker; // empty for narration
    QString firstLine; // as shown, with the default hero name
};
std::vector<MessageEntry> messages(const QString &chapterText);

} // namespace storyinsight
