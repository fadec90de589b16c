#include "forms/surface.h"

#include <cstring>
#include <QColorSpace>
#include <QPainter>

namespace {

// Whether an image can stand in for another one whole: the same size and
// pixel format, and the same resolution and colour space, so that nothing
// but its pixels would tell the two apart.
bool interchangeable(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.dotsPerMeterX() == b.dotsPerMeterX()
        && a.dotsPerMeterY() == b.dotsPerMeterY() && a.devicePixelRatio() == b.devicePixelRatio()
        && a.colorSpace() == b.colorSpace();
}

// Frees the image that keeps a picture's pixels alive for an image that
// borrows them (see sharedPixels).
void releaseBorrowedPixels(void *owner)
{
    delete static_cast<QImage *>(owner);
}

// An image that shows pixels's pixels without copying them but carries the
// resolution and colour space of like, so that it can stand in for like. It
// only reads the pixels: the first drawing into it, or into any copy of it,
// takes a copy of its own first, and the pixels stay alive for as long as any
// copy of it still shows them.
QImage sharedPixels(const QImage &pixels, const QImage &like)
{
    auto *owner = new QImage(pixels);
    QImage borrowed(owner->constBits(), owner->width(), owner->height(), owner->bytesPerLine(), owner->format(),
        releaseBorrowedPixels, owner);
    borrowed.setDotsPerMeterX(like.dotsPerMeterX());
    borrowed.setDotsPerMeterY(like.dotsPerMeterY());
    borrowed.setDevicePixelRatio(like.devicePixelRatio());
    if (borrowed.colorSpace() != like.colorSpace())
        borrowed.setColorSpace(like.colorSpace());
    return borrowed;
}

// An image of the logical size at the ratio, in the surfaces' pixel format.
QImage imageFor(QSize size, qreal ratio)
{
    QImage image(ratio == 1.0 ? size : (QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The device pixels of an image that a logical rectangle covers.
QRect devicePixels(const QRect &logical, qreal ratio)
{
    if (ratio == 1.0)
        return logical;
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

} // namespace

Surface::Surface(QSize size, QColor backColor, qreal devicePixelRatio)
    : m_size(size)
    , m_image(imageFor(size, devicePixelRatio))
    , m_backColor(backColor)
{
    clear();
}

void Surface::setDevicePixelRatio(qreal ratio)
{
    if (ratio == m_image.devicePixelRatio())
        return;
    QImage old = m_image;
    m_image = imageFor(m_size, ratio);
    m_image.fill(m_backColor);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), QSizeF(m_size)), old);
}

void Surface::clear()
{
    m_image.fill(m_backColor);
}

void Surface::loadPicture(Picture picture)
{
    m_picture = std::move(picture);
    // A bitmap that covers the whole surface leaves nothing of the old content
    // or of the background colour, so the surface takes the picture's pixels
    // as they are and shares them until one of the two is drawn into. That
    // saves clearing and copying a whole buffer for every background and
    // character that the stage loads.
    if (m_picture.kind() == PictureKind::Bitmap && interchangeable(m_picture.image(), m_image)) {
        m_image = m_picture.image();
        return;
    }
    // A picture of the same size and pixel format whose file gave it another
    // resolution (a JPEG states its own, rounded to whole dots per inch)
    // shows exactly the same pixels once drawn; the surface shows them
    // without copying too, and keeps its own resolution, so that whole-frame
    // copies from it still share rather than copy.
    if (m_picture.kind() == PictureKind::Bitmap && m_picture.image().size() == m_image.size()
        && m_picture.image().format() == m_image.format()
        && m_picture.image().devicePixelRatio() == m_image.devicePixelRatio()) {
        m_image = sharedPixels(m_picture.image(), m_image);
        return;
    }
    clear();
    if (m_picture.isEmpty())
        return;
    QPainter painter(&m_image);
    if (m_picture.kind() == PictureKind::Icon)
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    else
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_picture.image());
}

void copyRect(const Surface &source, Surface &target, const QRect &rect)
{
    const QRect logical = rect.intersected(QRect(QPoint(), source.size())).intersected(QRect(QPoint(), target.size()));
    if (logical.isEmpty())
        return;
    const qreal ratio = source.devicePixelRatio();
    if (target.devicePixelRatio() != ratio) {
        QPainter painter(&target.image());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(logical), source.image(), QRectF(devicePixels(logical, ratio)));
        return;
    }
    const QRect area
        = devicePixels(logical, ratio).intersected(source.image().rect()).intersected(target.image().rect());
    const QImage &from = source.image();
    QImage &to = target.image();
    // A whole surface copied onto a whole surface shares its pixels instead;
    // the first of the two to be drawn into next takes its own copy then. The
    // stage copies whole frames back and forth between its buffers, and the
    // copy it makes of a frame is often replaced before anything draws into
    // it, so most of these copies are never made at all.
    if (area == from.rect() && area == to.rect() && interchangeable(from, to)) {
        to = from;
        return;
    }
    const size_t bytes = size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *src = reinterpret_cast<const uint32_t *>(from.constScanLine(y)) + area.left();
        auto *dst = reinterpret_cast<uint32_t *>(to.scanLine(y)) + area.left();
        std::memcpy(dst, src, bytes);
    }
}
