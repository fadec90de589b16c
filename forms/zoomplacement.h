#pragma once

#include <QPoint>
#include <QSize>

// How the content of a window, laid out in logical pixels of a fixed size,
// stands in a larger area: enlarged by a whole factor, its top-left corner at
// the offset inside the area.
struct ZoomPlacement {
    int factor { 1 };
    QPoint offset;

    bool operator==(const ZoomPlacement &) const = default;
};

// The largest whole factor at which the content still fits the area, never
// below 1, with the offset that centres the enlarged content in it. A whole
// factor keeps every logical pixel a square block of screen pixels; an area
// smaller than the content leaves it at 1, cut at the edges.
ZoomPlacement fittedPlacement(QSize area, QSize content);

// The content at a chosen factor in a window of just its enlarged size.
ZoomPlacement windowedPlacement(int factor);

// The factor asked for, or the largest below it at which the content still
// fits the area (a screen's free space); never below 1.
int fittingZoom(int wanted, QSize area, QSize content);
