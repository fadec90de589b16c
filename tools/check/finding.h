#pragma once

#include <QString>

// One thing the checker has to say about a story, at a line of a chapter.
struct Finding {
    enum class Severity { Error, Warning };
    Severity severity { Severity::Error };
    QString file; // the chapter file or profile.txt, relative to the story folder
    int line { 0 }; // 1-based; 0 when it concerns the file as a whole
    QString lineText; // the line as the reader decoded it
    QString message;
};
