#pragma once

#include <cstdint>
#include <QRgb>

class Picture;
class Surface;

// Draws pictures with their key colour left out, the stage's way of showing
// characters and event pictures over what lies behind them.
class TransparentDrawing {
public:
    // The key colour in the OLE colour form 0xBBGGRR (or a system colour
    // reference); the title menu sets RGB(255, 0, 128).
    uint32_t maskColor { 0 };

    // Draws picture onto destination at (x, y). Bitmaps: stretched to
    // width x height when both are positive; at their natural size and
    // mirrored left to right when width is negative (height ignored); pixels
    // equal to the key colour after the stretch leave the destination alone.
    // Icons: at width x height when both are positive, else at their natural
    // size unmirrored, with their own transparency. Nothing for other kinds.
    void drawTransparent(Surface &destination, int x, int y, int width, int height, const Picture &picture) const;
};

// A colour written in the OLE form 0xBBGGRR (red in the low byte), as an
// opaque QRgb.
constexpr QRgb rgbOfBgr(uint32_t bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// RGB(255, 0, 128) in the 0xBBGGRR form.
inline constexpr uint32_t kStageMaskColor = 0x8000FF;
