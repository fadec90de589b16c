#pragma once

#include "tools/check/finding.h"

#include <QString>
#include <vector>

// Checks a story in advance by running it through the reader itself: every
// line of dat/r00 to dat/r05 is read by the same line reader and carried out
// by the reading engine, with a front end that has no window, so a line fails
// here exactly when it would end the reader. The warnings are a light analysis of the
// same lines for what works but does not look as the author meant.
class StoryChecker {
public:
    enum class Sound { On, Off };

    explicit StoryChecker(QString storyFolder, Sound sound = Sound::On);

    // The findings in reading order: chapter by chapter, line by line.
    std::vector<Finding> run();

private:
    QString m_storyFolder;
    Sound m_sound;
};

// "FILE:LINE: error: WHAT" with the line's text indented under it, as a
// compiler reports.
QString formatFinding(const Finding &finding);
