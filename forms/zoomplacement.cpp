/*
 * Works out whole zoom factors and pixel offsets in integer arithmetic; fittingZoom caps the
 * wanted factor at what fittedPlacement finds.
 */
#include "forms/zoomplacement.h"

#include <algorithm>

ZoomPlacement fittedPlacement(QSize area, QSize content)
{
    // An empty content would otherwise divide by zero below.
    if (content.isEmpty())
        return {};
    // An area of 1920 × 1080 and a content of 605 × 521 give min(3, 2) = 2.
    const int factor = std::max(1, std::min(area.width() / content.width(), area.height() / content.height()));
    const QSize enlarged = content * factor;
    // Halves are rounded down, so that the content lies on whole pixels.
    return { factor, QPoint((area.width() - enlarged.width()) / 2, (area.height() - enlarged.height()) / 2) };
}

int fittingZoom(int wanted, QSize area, QSize content)
{
    return std::max(1, std::min(wanted, fittedPlacement(area, content).factor));
}

ZoomPlacement windowedPlacement(int factor)
{
    return { std::max(1, factor), QPoint(0, 0) };
}
