#pragma once

#include "support/testprogram.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Scenario text for tests: lines joined with CR LF and encoded as CP932, as
// a story made on the original platform would be.
QByteArray scenarioBytes(const QStringList &lines);

// Writes dat/rNN of the test story.
void writeChapter(TestProgram &test, int chapter, const QStringList &lines);

// A picture's bytes as a BMP file.
QByteArray bmpBytes(const QImage &image);

// Writes a solid-colour picture file (BMP) of the given size into the story.
void writePicture(TestProgram &test, const QString &relativePath, QSize size, QColor color);

// Writes a 600 x 400 background (BMP) of one-pixel diagonal stripes over a
// colour ramp, which shows any smoothing or uneven enlargement of the stage.
void writeStripedBackground(TestProgram &test, const QString &relativePath);
