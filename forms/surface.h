#pragma once

#include "media/picture.h"

#include <QColor>
#include <QFont>
#include <QImage>

// A persistent picture surface: an off-screen image with a background
// colour, a font and a text colour. Drawing goes into the image; a view shows it.
//
// The size and every coordinate are logical pixels. The image holds
// size × device pixel ratio pixels and carries that ratio, so that a painter
// on it draws text at the screen's resolution on the same logical layout; at
// a ratio of 1 it is the plain image of the size.
class Surface {
public:
    Surface(QSize size, QColor backColor, qreal devicePixelRatio = 1.0);

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    QSize size() const { return m_size; }

    qreal devicePixelRatio() const { return m_image.devicePixelRatio(); }
    // Gives the image another ratio. The content so far is kept, enlarged or
    // reduced to the new pixels: what is drawn from then on is sharp again.
    void setDevicePixelRatio(qreal ratio);

    QColor backColor() const { return m_backColor; }
    void setBackColor(QColor color) { m_backColor = color; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(QColor color) { m_textColor = color; }

    // Fills the surface with its background colour.
    void clear();

    // Replaces the content with the picture at the top-left corner at its own
    // size, the rest in the background colour; the surface keeps the picture.
    void loadPicture(Picture picture);
    const Picture &picture() const { return m_picture; }

private:
    QSize m_size;
    QImage m_image;
    QColor m_backColor;
    QFont m_font;
    QColor m_textColor { Qt::black };
    Picture m_picture;
};

// Where a surface is shown: a picture box on screen, or nowhere for a
// reading that nobody sees.
class SurfaceDisplay {
public:
    virtual ~SurfaceDisplay() = default;
    virtual Surface &surface() = 0;
    // Has the stored image shown the next time window messages run. The
    // changes made until then reach the screen together, in one paint.
    virtual void refresh() = 0;
    // The same for an area of the stored image, for a caller that knows
    // that nothing outside it has changed since the surface was last shown.
    virtual void refresh(const QRect &area) = 0;
};

// A surface that is shown nowhere.
class UnshownSurface : public SurfaceDisplay {
public:
    UnshownSurface(QSize size, QColor backColor)
        : m_surface(size, backColor)
    {
    }
    Surface &surface() override { return m_surface; }
    void refresh() override { }
    void refresh(const QRect &) override { }

private:
    Surface m_surface;
};

// Copies the rectangle of source to the same place in target (a BitBlt with
// SRCCOPY); the parts outside either surface are left out. The rectangle is in
// logical pixels; surfaces of one ratio copy pixel for pixel.
void copyRect(const Surface &source, Surface &target, const QRect &rect);
