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

// A short chapter of one of each kind of line, for the engine's and the
// window's tests: a background, a character table, characters, messages
// waiting and not, a caption, a pause, a sound, an event picture, a clear.
// Its pictures are those writeSceneryPictures writes.
QStringList sceneChapter();

// The pictures of sceneChapter and of the checkpoints' chapter: back01,
// ribent01 and the characters ed01 and ed02, each a solid colour of its own.
void writeSceneryPictures(TestProgram &test);

// Notes the lines a reading carries out and the stops it makes, in order.
class LineAndStopRecorder : public ReadingObserver {
public:
    void lineCarriedOut(const CarriedOutLine &line) override { lines << line.line; }
    void stopped(const ReadingStop &stop) override { stops.push_back(stop); }
    QList<int> lines;
    std::vector<ReadingStop> stops;
};
