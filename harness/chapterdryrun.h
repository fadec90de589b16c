#pragma once

#include "engine/storyfault.h"

// Reads the chapter through unseen: its stops and its first fault.
ChapterDryRun dryRunChapter(const QString &storyFolder, int chapter, const QString &heroName);
