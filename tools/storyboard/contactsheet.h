#pragma once

#include "tools/storyboard/storyboard.h"

#include <QByteArray>
#include <QJsonObject>

// The transcript's record of one stop, one line of transcript.jsonl.
QJsonObject transcriptRecord(const StoryStop &stop);

// index.html: every stop's picture with its place, its text, its sounds and
// its stage commands, in reading order; the run-time error that ended the
// reading, if one did, at the end.
QByteArray contactSheet(
    const std::vector<StoryStop> &stops, const std::optional<RuntimeError> &error, const QString &storyFolder);

// The sheet in its three parts, for a writer that does not keep the stops:
// the head (which states the number of stops), one figure per stop, and the
// end. Joined in that order they are contactSheet's bytes.
QByteArray contactSheetHead(int stopCount, const QString &storyFolder);
QByteArray contactSheetFigure(const StoryStop &stop);
QByteArray contactSheetEnd(const std::optional<RuntimeError> &error);
