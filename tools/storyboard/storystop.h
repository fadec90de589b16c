#pragma once

#include "engine/readingobserver.h"
#include "media/soundplayer.h"

#include <QString>
#include <vector>

// One place where the reading window waits, in reading order, with what
// happened since the stop before.
struct StoryStop : ReadingStop {
    struct Sound {
        QString file; // relative to the story folder
        SoundMode mode;
    };
    struct PictureCommand {
        int line { 0 };
        QString command;
    };
    struct Caption {
        int line { 0 };
        QString text; // empty when the line hides the caption
    };

    int number { 0 }; // 1-based
    QString image; // the picture's file name in the output folder
    std::vector<Sound> sounds; // played since the stop before
    std::vector<PictureCommand> pictures; // stage commands run since the stop before
    std::vector<Caption> captions; // chapter captions shown or hidden since the stop before
};
