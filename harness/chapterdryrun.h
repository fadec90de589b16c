#pragma once

#include "engine/storyfault.h"
#include "media/picturecache.h"
#include "stage/replaycheckpoints.h"

#include <map>
#include <QString>
#include <vector>

// Reads the chapter through unseen: its stops and its first fault.
ChapterDryRun dryRunChapter(const QString &storyFolder, int chapter, const QString &heroName);

// Dry runs that keep points of their own along the chapter, as a reading
// keeps checkpoints (ReplayCheckpoints). A later run of the same chapter,
// with the same hero's name, goes on from the last point that the chapter
// file still holds (it still begins with the bytes read before the point),
// and takes the stops before that point from the run before: the lines
// before an edit are not carried out again. The pictures one run decoded
// serve the next while their files keep their stamps. forget() makes the
// next run start at the first line, with no picture kept.
class ChapterDryRunner : public ChapterDryRuns {
public:
    // A dry run composes no frame: its points hold the pictures loaded for
    // the buffers, most of them the same ones, so it keeps more of them
    // than a reading keeps checkpoints.
    static constexpr size_t kMostPointsKept = 256;
    // The pictures kept from one run to the next, in bytes at most.
    static constexpr qint64 kPictureBytesHeld = 32 * 1024 * 1024;

    ChapterDryRunner() { setBounds(ReplayCheckpoints::kFirstSpacing, kMostPointsKept); }

    ChapterDryRun run(const QString &storyFolder, int chapter, const QString &heroName) override;
    void forget() override;

    // Whether the last run went on from a point, and from which line; 0 for
    // a run from the first line.
    int lastRunFrom() const { return m_lastRunFrom; }
    // Other bounds for the points, for tests that read short chapters.
    void setBounds(int firstSpacing, size_t mostKept) { m_points.taken.setBounds(firstSpacing, mostKept); }

    struct Points {
        ReplayCheckpoints taken;
        std::map<int, QString> heroNames; // by line, the name at each point
    };

private:
    // What the points were taken from.
    QString m_storyFolder;
    int m_chapter { -1 };
    QString m_heroName;
    Points m_points;
    PictureCache m_pictures { kPictureBytesHeld };
    // The stops of the last run, which the points lie among.
    std::vector<ReadingStop> m_stops;
    int m_lastRunFrom { 0 };
};
