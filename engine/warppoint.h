#pragma once

#include <cstdint>
#include <optional>
#include <QString>

// A place in a story to start reading at, as an author names it: FILE:LINE
// in the form the checker reports ("dat/r02:120").
struct WarpPoint {
    int16_t chapter { 0 };
    int line { 0 }; // 1-based, at most the chapter's last line

    // The place named by text in the story of storyFolder, or nullopt with
    // why not in *problem: a text not of the form FILE:LINE, a file that is
    // not one of the chapters, a chapter file that cannot be read, or a line
    // before the first or past the last. The file is found by the reader's
    // own rules, letter case ignored where it must be.
    static std::optional<WarpPoint> parse(const QString &text, const QString &storyFolder, QString *problem);
};
