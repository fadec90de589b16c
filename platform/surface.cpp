#include "platform/surface.h"

#include <QColorSpace>
#include <QPainter>
#include <cstring>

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

} // namespace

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
    // character that the stage loads.
    if (m_picture.kind() == PictureKind::Bitmap && interchangeable(m_picture.image(), m_image)) {
        m_image = m_picture.image();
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
