#include "platform/surface.h"

#include <QColorSpace>
#include <QPainter>
#include <cstring>

Surface::Surface(QSize size, QColor backColor)
    : m_image(size, QImage::Format_RGB32)
    , m_backColor(backColor)
{
    clear();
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
    // character that the stage loads. The image's other properties must match
    // as well, or the surface would no longer be what it was apart from its
    // pixels.
    const QImage &pixels = m_picture.image();
    if (m_picture.kind() == PictureKind::Bitmap && pixels.size() == m_image.size() && pixels.format() == m_image.format()
        && pixels.dotsPerMeterX() == m_image.dotsPerMeterX() && pixels.dotsPerMeterY() == m_image.dotsPerMeterY()
        && pixels.devicePixelRatio() == m_image.devicePixelRatio() && pixels.colorSpace() == m_image.colorSpace()) {
        m_image = pixels;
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
    const QRect area = rect.intersected(source.image().rect()).intersected(target.image().rect());
    if (area.isEmpty())
        return;
    const QImage &from = source.image();
    QImage &to = target.image();
    const size_t bytes = size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *src = reinterpret_cast<const uint32_t *>(from.constScanLine(y)) + area.left();
        auto *dst = reinterpret_cast<uint32_t *>(to.scanLine(y)) + area.left();
        std::memcpy(dst, src, bytes);
    }
}
