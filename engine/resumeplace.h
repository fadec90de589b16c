#pragma once

#include "settings/readmarks.h"

#include <optional>
#include <QString>

// The line of a chapter at which reading goes on from where the reader
// stopped: the waiting message with the remembered key, at the remembered
// line or, when lines were added or taken out since, the one nearest to it.
// Nothing when the chapter no longer holds that message (it was edited) or
// cannot be read.
std::optional<int> resumeLineIn(const QString &storyFolder, int chapter, const ReadMarks::Place &place);
