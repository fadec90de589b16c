#pragma once

#include "engine/readingobserver.h"
#include "support/testprogram.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

// Scenario text for tests: lines joined with CR LF and encoded as CP932, as
// a story made on the original platform would be.
QByteArray scenarioBytes(const QStringList &lines);

// Writes dat/rNN of the test story.
void writeChapter(TestProgram &test, int chapter, const QStringList &lines);

// Dates every file of the test story an hour back, as a story's files are
// (files changed in the last two seconds are not trusted to keep their
// bytes while their stamps stay the same).
void dateStoryBack(TestProgram &test);

// A picture's bytes as a BMP file.
QByteArray bmpBytes(const QImage &image);

// Writes a solid-colour picture file (BMP) of the given size into the story.
void writePicture(TestProgram &test, const QString &relativePath, QSize size, QColor color);

// Writes a 600 x 400 background (BMP) of one-pixel diagonal stripes over a
// colour ramp, which shows any smoothing or uneven enlargement of the stage.
void writeStripedBackground(TestProgram &test, const QString &relativePath);

// The window as it shows, for comparing pixels.
QImage grabOf(QWidget &window);

// A stop where the reading waits (a message or a pause), with the window as
// it showed there.
struct GrabbedStop {
    ReadingStop stop;
    QImage grab;
};

// Reads the program's current chapter to its end in a new reading window
// and keeps every message and pause on the way with a grab of the window.
std::vector<GrabbedStop> readChapterGrabbingStops(TestProgram &test);
