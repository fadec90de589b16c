#pragma once

#include "engine/readerfrontend.h"
#include "forms/surface.h"
#include "media/picturecache.h"
#include "settings/programstate.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QHash>
#include <QString>
#include <vector>

class PictureLookahead;
class TransparentDrawing;
class ScenarioCommand;
struct PictureFile;
class SurfaceDisplay;

// The stage of the reading window with its off-screen buffers. Backgrounds
// and event pictures are loaded or composed in the buffers and copied onto
// the stage as whole frames; a character's column is composed on the stage's
// own image, off the screen. What a command changes reaches the screen the
// next time window messages run, together with every other change made
// since: the buffers are the stage's own, and only what the screen shows
// then counts.
class Stage : public StageScreen {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;
    static constexpr int kColumnWidth = 200;
    static constexpr int kCharacterBuffers = 23;

    // Composed: every command draws its frame and shows it. LoadOnly: the
    // commands load and validate their pictures into the buffers and make
    // their table lookups, and so fail exactly where Composed fails, but
    // compose and show nothing; the stage's frame keeps its first colour.
    // For a reading that nobody looks at, such as a check of a story.
    enum class Drawing { Composed, LoadOnly };
    // How a picture file becomes a picture; loadPictureFile (null) unless a
    // caller keeps pictures it has decoded before.
    using PictureLoader = std::function<Picture(const QString &path)>;

    // main shows the stage (its surface is the 600 x 400 frame).
    Stage(ProgramState &programState, const TransparentDrawing &transparentDrawing, QString storyFolder,
        SurfaceDisplay &main, Drawing drawing = Drawing::Composed, PictureLoader loader = {});
    ~Stage() override;

    // Carries out a picture command (A, B, 3 to 7).
    void carryOut(const ScenarioCommand &command) override;

    // The lines that come next, before any of them is carried out: the
    // pictures their commands will load, as things stand, start decoding on
    // other threads, and forget what was decoded for earlier lines. Nothing
    // is drawn and nothing faults here; each command still loads its
    // pictures, and fails, as it would have (PictureLookahead). Only a stage
    // with the plain file loader decodes ahead.
    void prepareFor(const std::deque<ScenarioCommand> &comingLines) override;
    // Off, the stage decodes nothing ahead: a reading that goes on from every
    // stop at once gains nothing by it.
    void setDecodingAhead(bool decoding) { m_decodingAhead = decoding; }

    Surface &main();
    Surface &back() { return m_back; }
    Surface &view() { return m_view; }
    Surface &work() { return m_work; }
    Surface &characterBuffer(int slot) { return *m_characterBuffers.at(static_cast<size_t>(slot)); }

    // A: the stage cleared to black (the message area is the caller's).
    void clearToBlack();
    // 3: -1 black stage, 0 white stage, else background n shown.
    void background(const ScenarioCommand &command);
    // 4: 0 the background again, n > 0 event picture n, n < 0 event picture
    // -n over the background with its key colour transparent.
    void eventPicture(const ScenarioCommand &command);
    // 5, 6, 7: the character in the left, middle or right column; negative
    // mirrored, 0 clears the column.
    // The caller lets pending window messages run afterwards.
    void character(const ScenarioCommand &command);
    // B: the character table and the characters' pictures.
    void characterTable(const ScenarioCommand &command);

    // While a chapter is carried out again out of sight, only the last
    // character of each column since the last whole frame can reach the
    // stage: a character's column is its background column with the
    // character over it, whatever the column showed before, and every other
    // picture command replaces the whole frame. Deferred, a character command
    // looks its picture up (and faults) as ever but is drawn only when the
    // deferral ends, which draws the columns still pending.
    void setCompositionDeferred(bool deferred);

    // The columns a deferred composition still owes the stage, by column;
    // with the buffers, all that a replay needs to go on from a point.
    struct PendingColumn {
        Picture picture; // the buffer's picture when the character was placed
        bool drawn { false }; // false for a cleared column
        bool mirrored { false };
    };
    using PendingColumns = std::array<std::optional<PendingColumn>, 3>;
    const PendingColumns &pendingColumns() const { return m_pendingColumns; }
    void setPendingColumns(const PendingColumns &columns) { m_pendingColumns = columns; }

private:
    // A picture file's path in the story folder, found as the reader finds
    // every file.
    QString storyFile(const PictureFile &file) const;
    // The one picture file of a background or event picture that shows one.
    QString onlyPictureOf(const ScenarioCommand &command) const;
    // characterBuffer(slot), with a slot past the buffers a subscript fault.
    Surface &characterBufferSlot(int slot);

    ProgramState &m_programState;
    const TransparentDrawing &m_transparentDrawing;
    QString m_storyFolder;
    SurfaceDisplay &m_main;
    Drawing m_drawing { Drawing::Composed };
    PictureLoader m_loadPicture;
    // With the plain file loader only, which may also decode a table's
    // pictures on several threads; a caller's own loader is only ever called
    // on the caller's thread.
    std::unique_ptr<PictureLookahead> m_lookahead;
    Surface m_back;
    Surface m_view;
    Surface m_work;
    std::array<std::unique_ptr<Surface>, kCharacterBuffers> m_characterBuffers;

    void composeColumn(int column, const Picture *picture, bool mirrored);
    Picture loadPicture(const QString &path);
    PictureCache m_rebuildPictures;
    // Within one deferral, which carries a chapter out without letting
    // window messages run, a name is resolved and a file's stamp checked
    // once: the same few pictures come back at nearly every line, and
    // asking the file system again each time was most of a replay's cost.
    mutable QHash<QString, QString> m_replayPaths;
    QHash<QString, Picture> m_replayPictures;
    // And a character table of the same ids loads the same pictures: the
    // tables that loaded whole, by their ids.
    std::map<std::vector<int16_t>, std::vector<Picture>> m_replayTables;
    void dropPendingColumns();
    bool m_compositionDeferred { false };
    bool m_decodingAhead { true };
    PendingColumns m_pendingColumns;
};

// The slot of an id in the character table; the first slot after the list
// when the id is not in it.
int16_t characterSlotOf(const ProgramState &programState, int16_t id);
