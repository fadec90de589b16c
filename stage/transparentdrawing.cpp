#include "stage/transparentdrawing.h"

#include "forms/surface.h"
#include "media/picture.h"

#include <algorithm>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <vector>

namespace {

struct PaletteColour {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colours of the OLE colour form (0x80000000 + index), in the
// order of their indices, each given by the palette entry that plays its
// part on this desktop. Windows distinguishes more shades of a button's edge
// and a caption than a QPalette has; those take the nearest role.
constexpr PaletteColour kSystemColours[] = {
    { QPalette::Active, QPalette::Button }, // scroll bar
    { QPalette::Active, QPalette::Window }, // desktop
    { QPalette::Active, QPalette::Highlight }, // active caption
    { QPalette::Inactive, QPalette::Highlight }, // inactive caption
    { QPalette::Active, QPalette::Window }, // menu
    { QPalette::Active, QPalette::Base }, // window
    { QPalette::Active, QPalette::Shadow }, // window frame
    { QPalette::Active, QPalette::WindowText }, // menu text
    { QPalette::Active, QPalette::Text }, // window text
    { QPalette::Active, QPalette::HighlightedText }, // caption text
    { QPalette::Active, QPalette::Button }, // active border
    { QPalette::Inactive, QPalette::Button }, // inactive border
    { QPalette::Active, QPalette::Dark }, // application workspace
    { QPalette::Active, QPalette::Highlight }, // highlight
    { QPalette::Active, QPalette::HighlightedText }, // highlighted text
    { QPalette::Active, QPalette::Button }, // button face
    { QPalette::Active, QPalette::Dark }, // button shadow
    { QPalette::Disabled, QPalette::Text }, // grey text
    { QPalette::Active, QPalette::ButtonText }, // button text
    { QPalette::Inactive, QPalette::HighlightedText }, // inactive caption text
    { QPalette::Active, QPalette::Light }, // button highlight
    { QPalette::Active, QPalette::Shadow }, // 3D dark shadow
    { QPalette::Active, QPalette::Midlight }, // 3D light
    { QPalette::Active, QPalette::ToolTipText }, // tooltip text
    { QPalette::Active, QPalette::ToolTipBase }, // tooltip background
    { QPalette::Active, QPalette::Window }, // (unassigned index)
    { QPalette::Active, QPalette::Link }, // hot-tracked item
    { QPalette::Active, QPalette::Highlight }, // active caption gradient
    { QPalette::Inactive, QPalette::Highlight }, // inactive caption gradient
    { QPalette::Active, QPalette::Highlight }, // highlighted menu item
    { QPalette::Active, QPalette::Window }, // menu bar
};

// The key colour as a pixel value without its alpha byte (0x00RRGGBB).
// An OLE colour is 0x00BBGGRR, or 0x02BBGGRR for a palette-relative RGB,
// which means the same on a true-colour surface, or 0x80000000 plus a
// system colour index. Anything else the translation rejects; its result
// then stays black, as an unchecked translation into a zeroed value would.
QRgb keyColourOf(uint32_t oleColour)
{
    const uint32_t tag = oleColour >> 24;
    if (tag == 0x00 || tag == 0x02)
        return rgbOfBgr(oleColour) & 0x00FFFFFF;
    if (tag == 0x80) {
        const uint32_t index = oleColour & 0x00FFFFFF;
        if (index < std::size(kSystemColours)) {
            const PaletteColour &entry = kSystemColours[index];
            return QGuiApplication::palette().color(entry.group, entry.role).rgb() & 0x00FFFFFF;
        }
    }
    return 0;
}

// The visible part of an output rectangle on the destination, in 64-bit
// arithmetic so that a position near the end of the int range cannot wrap.
struct Visible {
    int left { 0 };
    int top { 0 };
    int right { 0 }; // exclusive
    int bottom { 0 }; // exclusive
    bool isEmpty() const { return left >= right || top >= bottom; }
};

Visible visiblePart(const QImage &destination, int x, int y, int width, int height)
{
    const qint64 left = std::max<qint64>(x, 0);
    const qint64 top = std::max<qint64>(y, 0);
    const qint64 right = std::min<qint64>(qint64(x) + width, destination.width());
    const qint64 bottom = std::min<qint64>(qint64(y) + height, destination.height());
    if (left >= right || top >= bottom)
        return {};
    return { int(left), int(top), int(right), int(bottom) };
}

// The source index that output index i of an n-long output samples from a
// source m long: the source pixel under the output pixel's centre. Nearest
// sampling on purpose: a smoothing scaler would blend the key colour into
// the figure's outline and leave a fringe that no longer matches the key.
inline int nearest(qint64 i, qint64 n, qint64 m)
{
    return int(((2 * i + 1) * m) / (2 * n));
}

// One row of a keyed draw: each destination pixel takes the source pixel
// beside it unless that one has the key colour. The destination's rows are
// never the source's (writing into a surface that shares its picture's pixels
// gives the surface pixels of its own first), so the two do not overlap.
inline void keyedRow(QRgb *__restrict to, const QRgb *__restrict from, int span, QRgb key)
{
    for (int i = 0; i < span; ++i) {
        const QRgb pixel = from[i];
        to[i] = (pixel & 0x00FFFFFF) == key ? to[i] : pixel;
    }
}

// The same with the source read right to left from last, for a mirrored draw.
inline void keyedRowBackwards(QRgb *__restrict to, const QRgb *__restrict last, int span, QRgb key)
{
    for (int i = 0; i < span; ++i) {
        const QRgb pixel = last[-i];
        to[i] = (pixel & 0x00FFFFFF) == key ? to[i] : pixel;
    }
}

void drawBitmap(QImage &destination, int x, int y, int width, int height, const QImage &picture, QRgb key)
{
    if (picture.isNull())
        return;
    const QImage source
        = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int naturalWidth = source.width();
    const int naturalHeight = source.height();

    // The output size. A negative width means the picture at its natural
    // size, mirrored, whatever the magnitude (the stage only passes -200 for
    // its 200-pixel characters). A zero width, or a non-positive height with
    // a positive width, would leave the colour buffer undefined; we draw
    // nothing there rather than invent content.
    const bool mirrored = width < 0;
    int outWidth = width;
    int outHeight = height;
    if (mirrored) {
        outWidth = naturalWidth;
        outHeight = naturalHeight;
    } else if (width == 0 || height <= 0) {
        return;
    }

    const Visible v = visiblePart(destination, x, y, outWidth, outHeight);
    if (v.isEmpty())
        return;
    if (destination.format() != QImage::Format_RGB32 && destination.format() != QImage::Format_ARGB32
        && destination.format() != QImage::Format_ARGB32_Premultiplied)
        destination = destination.convertToFormat(QImage::Format_RGB32);

    const bool sameSize = outWidth == naturalWidth && outHeight == naturalHeight;
    const int span = v.right - v.left;

    // A stretched picture samples its columns through a table of the visible
    // output columns' source columns. A picture at its own size, mirrored or
    // not, needs none: its source row is read straight through, forwards or
    // backwards, which leaves the loop free of indirect loads so that the
    // compiler can treat several pixels at once.
    std::vector<int> columns;
    if (!sameSize && !mirrored) {
        columns.resize(size_t(span));
        for (int i = 0; i < span; ++i)
            columns[size_t(i)] = nearest(v.left + i - x, outWidth, naturalWidth);
    }

    // Where the picture has the key colour the destination stays; elsewhere
    // it takes the picture's pixel. This is the whole net effect of masking,
    // blacking out and OR-ing the picture in, done in one pass.
    for (int row = v.top; row < v.bottom; ++row) {
        const int outRow = row - y;
        const int sourceRow = sameSize ? outRow : nearest(outRow, outHeight, naturalHeight);
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(sourceRow));
        auto *to = reinterpret_cast<QRgb *>(destination.scanLine(row)) + v.left;
        if (mirrored) {
            // Output column v.left - x shows source column naturalWidth - 1 -
            // (v.left - x), and each column further right the one before it.
            keyedRowBackwards(to, from + (naturalWidth - 1 - (v.left - x)), span, key);
        } else if (columns.empty()) {
            keyedRow(to, from + (v.left - x), span, key);
        } else {
            const int *map = columns.data();
            for (int i = 0; i < span; ++i) {
                const QRgb pixel = from[map[i]];
                to[i] = (pixel & 0x00FFFFFF) == key ? to[i] : pixel;
            }
        }
    }
}

// Icons carry their own transparency and are never mirrored; they are
// stretched only when both sizes are positive. They are smoothed, as they
// have no key colour to be spoiled by blending.
void drawIcon(QImage &destination, int x, int y, int width, int height, const QImage &icon)
{
    if (icon.isNull())
        return;
    QPainter painter(&destination);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (width > 0 && height > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(x, y, width, height), icon);
    } else {
        painter.drawImage(QPoint(x, y), icon);
    }
}

} // namespace

void TransparentDrawing::drawTransparent(
    Surface &destination, int x, int y, int width, int height, const Picture &picture) const
{
    // The destination's background and text colours are not involved: the
    // surface's image is written directly.
    switch (picture.kind()) {
    case PictureKind::Bitmap:
        drawBitmap(destination.image(), x, y, width, height, picture.image(), keyColourOf(maskColor));
        break;
    case PictureKind::Icon:
        drawIcon(destination.image(), x, y, width, height, picture.image());
        break;
    case PictureKind::None:
        break;
    }
}
