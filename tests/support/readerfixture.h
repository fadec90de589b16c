#pragma once

#include "support/testprogram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Scenario text for tests: lines joined with CR LF and encoded as CP932, as
// a story made on the original platform would be.
QByteArray scenarioBytes(const QStringList &lines);

// Writes dat/rNN of the test story.
void writeChapter(TestProgram &test, int chapter, const QStringList &lines);

// Writes a solid-colour picture file (BMP) of the given size into the story.
void writePicture(TestProgram &test, const QString &relativePath, QSize size, QColor color);
