#include "platform/surface.h"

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
