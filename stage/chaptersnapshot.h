#pragma once

#include "forms/surface.h"
#include "settings/programstate.h"
#include "stage/stage.h"

#include <array>
#include <optional>
#include <QFont>
#include <QString>
#include <vector>

class MessageWindow;

// What the reading window holds between two lines of a chapter beyond what
// the lines after them make: the stage and its buffers (with the columns a
// deferred composition still owes it), the character table and the chapter
// caption. Taken when a chapter opens, it is what the chapter before left
// behind; restored, and the chapter carried out again from its first line,
// the reading window is exactly as it was at any line of it. Taken just
// after a stop, it serves the same way for the lines after that stop (the
// message area is then empty). The surfaces' images are shared with the
// stage until it draws again, so a snapshot costs little memory. A reading
// that nobody sees has no message window (null): there is no caption to keep.
class ChapterSnapshot {
public:
    void capture(const ProgramState &programState, Stage &stage, MessageWindow *messageWindow);
    // Puts everything back; false when nothing was captured.
    bool restore(ProgramState &programState, Stage &stage, MessageWindow *messageWindow) const;
    bool isCaptured() const { return m_captured; }
    // The pictures held, each image once, the same image data not again.
    void collectImages(std::vector<QImage> &images) const;

private:
    bool m_captured { false };
    std::array<int16_t, 21> m_charaIds {};
    int16_t m_charaCount { 0 };
    std::vector<Surface> m_surfaces; // main, back, view, work, then every character buffer
    Stage::PendingColumns m_pendingColumns;
    bool m_captionShown { false };
    QString m_captionText;
    QFont m_captionFont;
};
