#pragma once

#include "engine/services.h"

#include <deque>
#include <QPoint>
#include <QString>

class ScenarioCommand;

// What the reading engine needs of whatever shows the reading: the reading
// window, or a tool that reads a story without one. Each call may raise a
// run-time error (a picture that cannot be loaded); the engine lets it pass.
class ReaderFrontEnd {
public:
    virtual ~ReaderFrontEnd() = default;

    // A picture command on the stage (A's black stage, 3, 4, 5 to 7, B).
    virtual void drawOnStage(const ScenarioCommand &command) = 0;
    // The lines that follow a stop, before any of them is carried out, for a
    // front end that prepares what they will show (decoding their pictures
    // while the reader reads). It draws nothing and raises nothing.
    virtual void prepareFor(const std::deque<ScenarioCommand> &comingLines) { (void)comingLines; }

    // Empties the speaker's name and the text surface; the screen shows it
    // the next time window messages run.
    virtual void clearMessageText() = 0;
    // The balloon over the stage, its left edge in the stage frame's pixels.
    virtual void showBalloon(int left) = 0;
    virtual void hideBalloon() = 0;
    virtual void showSpeaker(const QString &name) = 0;
    // Draws one character of a message into its cell of the text surface
    // (cell's top-left in the surface's pixels) and shows it at once.
    virtual void typeCharacter(QChar character, QPoint cell) = 0;
    // "▼" and the reader's keys, which go together.
    virtual void showNextMark(bool shown) = 0;
    virtual void showChapterCaption(const QString &text) = 0;
    virtual void hideChapterCaption() = 0;
    virtual void showClosingPanel() = 0;

    virtual void playSound(const QString &path, SoundMode mode) = 0;
    // The hero name dialog; returns once the name is stored.
    virtual void askHeroName() = 0;
    // The reader settings dialog; returns once it is closed.
    virtual void openReaderSettings() = 0;
    // Lets pending window messages run.
    virtual void yieldToEvents() = 0;
    // Closes the reading (the end of a replayed chapter).
    virtual void endReading() = 0;
};
