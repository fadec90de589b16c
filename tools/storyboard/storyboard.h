#pragma once

#include "engine/readingobserver.h"
#include "engine/services.h"
#include "settings/programstate.h"
#include "story/runtimeerror.h"
#include "tools/storyboard/storystop.h"

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

class ReadingWindow;

// What a storyboard run is asked for.
struct StoryboardOptions {
    QString storyFolder; // holds dat/, img/ and snd/
    QString outFolder; // receives the pictures, transcript.jsonl and index.html
    std::optional<int> chapter; // only this chapter; else all, from the prologue on as a new game
    QString heroName { kDefaultHeroName }; // the answer to the name question
    // Every stop kept in the result too, for a caller that looks at them
    // afterwards; memory then grows with the story. Else only the count.
    bool keepStops { false };
    int encodingThreads { 0 }; // the pictures' encoders; 0: as many as pay off
    int pngQuality { 80 }; // Qt's PNG quality: 80 is zlib level 1, -1 Qt's default level
};

struct StoryboardResult {
    int stopCount { 0 };
    std::vector<StoryStop> stops; // with StoryboardOptions::keepStops only
    std::optional<RuntimeError> error; // the run-time error that ended the reading
    QString failure; // why the output could not be written, if it could not
};

// Plays a story with the reader's own reading engine and reading window, in
// a window nobody sees, without pauses or sounds, and writes a picture of the whole window
// at every stop, a transcript of the stops and a contact sheet of them.
class Storyboard {
public:
    explicit Storyboard(StoryboardOptions options);

    StoryboardResult run();

    // Called at every stop once its picture has been taken, while the
    // window still shows it; the file is written by the end of run().
    std::function<void(const StoryStop &, ReadingWindow &)> onStop;

private:
    StoryboardOptions m_options;
};
