#pragma once

#include "story/runtimeerror.h"
#include "tools/storyboard/storystop.h"

#include <optional>

#include <QByteArray>
#include <QJsonObject>

// The transcript's record of one stop, one line of transcript.jsonl.
QJsonObject transcriptRecord(const StoryStop &stop);

// How many characters of the written message line at index (0 for the
// first line) the message area shows, in part or whole: up to 36 of each of
// the first five lines, none of a later one.
qsizetype shownCells(const QString &writtenLine, qsizetype index);

// index.html, the contact sheet: every stop's picture with its place, its
// text, its sounds and its stage commands, in reading order; the run-time
// error that ended the reading, if one did, at the end. It is written in
// three parts, so that the stops need not be kept: the head (which states the
// number of stops), one figure per stop, and the end, joined in that order.
QByteArray contactSheetHead(int stopCount, const QString &storyFolder);
QByteArray contactSheetFigure(const StoryStop &stop);
QByteArray contactSheetEnd(const std::optional<RuntimeError> &error);
