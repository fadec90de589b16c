#pragma once

#include "engine/readingengine.h"
#include "os/filestamp.h"
#include "stage/chaptersnapshot.h"

#include <optional>
#include <QString>
#include <vector>

class MessageWindow;
class Stage;

// Points of the chapter being read that a silent replay can start from
// instead of the chapter's first line, so that going back, a live reload or
// a warp within the chapter carries out a bounded number of lines. Each is
// taken just after a stop: the engine's place and the reading window's
// snapshot there.
//
// A checkpoint is one every so many lines, at most kMostKept of them: when
// that many are kept, every other one is dropped and the spacing doubles,
// so that they stay evenly spread over the chapter read so far. A
// checkpoint holds while the chapter file still begins with the bytes read
// before it, the lines read ahead of its stop among them: an edit further
// on leaves it standing. When the file's stamp is what it was when the
// chapter was opened, and it had settled then, every checkpoint holds
// without a look at the bytes; otherwise the file is read again up to the
// checkpoints and its bytes' digest compared with theirs.
class ReplayCheckpoints {
public:
    static constexpr int kFirstSpacing = 500; // lines
    static constexpr size_t kMostKept = 16;

    struct Checkpoint {
        ReadingEngine::Place place;
        ChapterSnapshot window;
    };

    // The chapter in this file is read from its first line: every
    // checkpoint is forgotten and the file's stamp taken afresh.
    void begin(const QString &chapterPath);
    // Forgets every checkpoint, and takes none, until the next begin.
    void forget();
    // A stop was passed at the line; a checkpoint is taken when one is due.
    // A reading that nobody sees has no message window (null).
    void stopPassed(int line, const ReadingEngine &engine, const ProgramState &programState, Stage &stage,
        MessageWindow *messageWindow);
    // The last checkpoint before the line that still holds; none if none
    // does.
    const Checkpoint *nearestBefore(int line) const;
    // The reading goes back to the line: the checkpoints at or after it go.
    void dropFrom(int line);

    size_t size() const { return m_checkpoints.size(); }
    // The line of the newest checkpoint, whether it holds or not; 0 for none.
    int newestLine() const { return m_checkpoints.empty() ? 0 : m_checkpoints.back().place.lineNumber; }
    // The bytes of the pictures the checkpoints hold, each image counted
    // once, those still shared with the stage included.
    qint64 pictureBytes() const;
    int spacing() const { return m_spacing; }
    // Other bounds from the next begin on, for tests that read short
    // chapters.
    void setBounds(int firstSpacing, size_t mostKept);

private:
    bool fileUnchanged() const;
    // How many of the first checkpoints, up to limit, still hold.
    size_t heldCount(size_t limit) const;

    QString m_path;
    bool m_taking { false };
    std::optional<FileStamp> m_stamp; // none when the file had not settled
    std::vector<Checkpoint> m_checkpoints; // by line
    int m_firstSpacing { kFirstSpacing };
    size_t m_mostKept { kMostKept };
    int m_spacing { kFirstSpacing };
};
