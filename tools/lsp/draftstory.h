#pragma once

#include "tools/check/storychecker.h"

#include <map>
#include <QByteArray>
#include <QString>
#include <vector>

// How a story file is saved, which decides what an editor's text becomes on
// disk: chapters are CP932 unless they start with a UTF-8 byte-order mark;
// profile.txt is UTF-8 unless it is CP932 already.
enum class SavedEncoding { Cp932, Utf8WithMark, Utf8 };

// A character that the file's encoding cannot hold: saved, it would not be
// what the editor shows.
struct EncodingFault {
    int line { 0 }; // 1-based
    int column { 0 }; // 0-based, in UTF-16 code units
    int length { 1 };
    QString message;
};

// The bytes a text becomes when it is saved as the file on disk is saved:
// its encoding and its line ends (CR LF when the file has them, or when
// there is no file yet and it is a chapter).
struct SavedText {
    QByteArray bytes;
    std::vector<EncodingFault> faults;
};
SavedText savedText(const QString &text, const QString &pathOnDisk, bool chapter);

// A story as the editor holds it: the story folder's files, with the
// chapters and profile.txt open in the editor replaced by their unsaved
// text. The checker reads it from a folder of its own made for each check,
// with links to the story's pictures and sounds and the editor's texts
// saved as their files would be, so that what it finds is what it would
// find once they are saved. The story folder itself is never written.
class DraftStory {
public:
    explicit DraftStory(QString storyFolder);

    const QString &storyFolder() const { return m_storyFolder; }
    // relativePath as in the story folder: "dat/r01", "profile.txt".
    void setText(const QString &relativePath, const QString &text);
    void forget(const QString &relativePath);
    bool isEmpty() const { return m_texts.empty(); }

    struct Result {
        std::vector<Finding> findings; // files named relative to the story folder
        std::map<QString, std::vector<EncodingFault>> encodingFaults; // by relative path
    };
    Result check() const;

private:
    QString m_storyFolder;
    std::map<QString, QString> m_texts;
};
