#pragma once

#include "engine/stopmatching.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

// One stop of a storyboard as its transcript.jsonl records it.
struct RecordedStop {
    int number { 0 };
    int chapter { 0 };
    QString file;
    int line { 0 };
    QString kind;
    QString speaker;
    QStringList lines;
    QString image; // the picture's file name in its storyboard's folder

    StopText text() const;
    QString identity() const;
};

// What happened to one stop between two storyboards.
struct StopChange {
    enum class Kind { Changed, Added, Removed };
    Kind kind { Kind::Changed };
    std::optional<RecordedStop> before; // absent for an added stop
    std::optional<RecordedStop> after; // absent for a removed stop
    bool textChanged { false };
    qint64 changedPixels { 0 }; // of a changed stop; -1 when the sizes differ
    QString oldImage; // the old picture, copied beside changes.html
    QString markedImage; // the new picture with the changed pixels marked
};

struct StoryboardComparison {
    std::vector<StopChange> changes; // in reading order
    int changed { 0 };
    int added { 0 };
    int removed { 0 };
    QString failure; // why the comparison could not be made or written
    bool hasChanges() const { return changed + added + removed > 0; }
    // "N changed, N added, N removed", as the last line of the tool says it.
    QString summary() const;
};

// The stops of a storyboard folder, from its transcript: a regular file of
// a text file's size at most.
std::optional<std::vector<RecordedStop>> readTranscript(const QString &folder, QString *problem);

// Matches the stops of two storyboards as pairStops does. Every matched pair
// is listed as changed without a change of text; compareStoryboards keeps
// those whose pictures differ.
std::vector<StopChange> matchStops(const std::vector<RecordedStop> &before, const std::vector<RecordedStop> &after);

// Compares the storyboard in newFolder with the earlier one in oldFolder and
// writes changes.html into newFolder, with the pictures it shows in
// newFolder/changes/. A stop's picture is taken only from inside its
// storyboard's folder; one that is not there is shown as missing.
StoryboardComparison compareStoryboards(const QString &oldFolder, const QString &newFolder);
// The same with the old storyboard's stops already read from oldFolder.
StoryboardComparison compareStoryboards(
    const QString &oldFolder, const std::vector<RecordedStop> &before, const QString &newFolder);
