#pragma once

#include <deque>
#include <functional>
#include <QPoint>
#include <QString>

class ScenarioCommand;

// What the reading engine needs of whatever shows the reading, in three small
// parts: the stage, the message area and the dialogs. The reading window
// wires its own stage, message window and dialogs; a tool that reads a story
// without a window gives others. Each call may raise a run-time error (a
// picture that cannot be loaded); the engine lets it pass.

// The stage: backgrounds, event pictures and characters.
class StageScreen {
public:
    virtual ~StageScreen() = default;

    // A picture command on the stage (A's black stage, 3, 4, 5 to 7, B).
    virtual void carryOut(const ScenarioCommand &command) = 0;
    // The lines that follow a stop, before any of them is carried out, for a
    // stage that prepares what they will show (decoding their pictures
    // while the reader reads). It draws nothing and raises nothing.
    virtual void prepareFor(const std::deque<ScenarioCommand> &comingLines) { (void)comingLines; }
};

// The message area under the stage and the marks over it.
class MessageScreen {
public:
    virtual ~MessageScreen() = default;

    // Empties the speaker's name and the text surface; the screen shows it
    // the next time window messages run.
    virtual void clearText() = 0;
    // The balloon over the stage, its left edge in the stage frame's pixels.
    virtual void showBalloon(int left) = 0;
    virtual void hideBalloon() = 0;
    virtual void showSpeaker(const QString &name) = 0;
    // Draws one character of a message into its cell of the text surface
    // (cell's top-left in the surface's pixels) and shows it at once. The
    // character is a code point: one outside the BMP takes one cell too.
    virtual void typeCharacter(char32_t character, QPoint cell) = 0;
    // "▼" and the reader's keys, which go together.
    virtual void showNextMark(bool shown) = 0;
    virtual void showChapterCaption(const QString &text) = 0;
    virtual void hideChapterCaption() = 0;
    virtual void showClosingPanel() = 0;
};

// The questions a reading asks of the reader.
class ReaderDialogs {
public:
    virtual ~ReaderDialogs() = default;

    // The hero name dialog; returns once the name is stored.
    virtual void askHeroName() = 0;
    // The reader settings dialog; returns once it is closed.
    virtual void openReaderSettings() = 0;
};

// The three parts together, and how a reading closes itself (the end of a
// replayed chapter); the engine holds references, so they outlive it.
struct ReaderFrontEnd {
    StageScreen &stage;
    MessageScreen &messages;
    ReaderDialogs &dialogs;
    std::function<void()> endReading;
};
