#pragma once

#include "engine/readingobserver.h"
#include "story/runtimeerror.h"

#include <optional>
#include <QString>
#include <vector>

// A fault that a line of the story raises, in the words of the checker.
struct StoryFault {
    QString file; // relative to the story folder
    int line { 0 };
    QString lineText;
    QString message; // "Type mismatch: "abc" is not a number"

    // The fault that error stands for, with the story folder left out of
    // its paths.
    static StoryFault of(const RuntimeError &error, const QString &storyFolder);

    // "dat/r01:13: error: WHAT" with the line's text indented under it, as
    // veldrana-check reports it; "dat/r01: error: WHAT" for a chapter file
    // that could not be opened.
    QString report() const;
};

// What a fault's report says: its kind, its detail with the story folder
// left out of every path, and for a pause or a message what the command
// takes.
QString faultMessage(ErrorKind kind, QString detail, const QString &lineText, const QString &storyFolder);

// A chapter read through unseen from its first line to its end, as a reader
// who goes on at once would read it in a new game: every stop on the way
// and the first fault, if any, where reading would end.
struct ChapterDryRun {
    std::vector<ReadingStop> stops; // messages and pauses, in reading order
    std::optional<StoryFault> fault;
};

// Dry runs of the chapters of a story while its author edits it. A run may
// go on from what an earlier run of the same chapter learned, as long as
// the files it learned it from are the same.
class ChapterDryRuns {
public:
    virtual ~ChapterDryRuns() = default;
    virtual ChapterDryRun run(const QString &storyFolder, int chapter, const QString &heroName) = 0;
    // A file other than a chapter's changed (a picture, a sound): nothing
    // learned before holds.
    virtual void forget() = 0;
};
