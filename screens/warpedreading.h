#pragma once

#include "engine/warppoint.h"

class ReadingWindow;
struct Program;

// Starts a reading in the middle of a chapter, for an author who wants to
// see a line without reading up to it: a new game's settings in the chapter
// of the point, the window loaded and shown, the chapter carried out
// silently up to the point's line, and reading going on from there as
// usual. The program's store should be a temporary one: the reading writes
// progress at every chapter end as any reading does.
void startWarpedReading(ReadingWindow &window, Program &program, const WarpPoint &point);
