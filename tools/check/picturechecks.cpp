#include "tools/check/picturechecks.h"

#include <cstdlib>

namespace picturechecks {

namespace {

// How far, summed over red, green and blue, a pixel may lie from the key
// colour to count as a fringe. An edge pixel that is half key colour and
// half dark figure lies about 190 away; the pinkest third of an edge is
// what shows as a fringe, while the figure's own reds and purples lie
// farther off.
constexpr int kFringeDistance = 150;

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

QSize expectedSize(Role role)
{
    return role == Role::Character ? QSize(200, 400) : QSize(600, 400);
}

QString sizeWarning(const QString &relativePath, QSize size, Role role)
{
    const QSize expected = expectedSize(role);
    if (size == expected || size.isEmpty())
        return {};
    const bool covers = size.width() >= expected.width() && size.height() >= expected.height();
    QString shows;
    switch (role) {
    case Role::Background:
    case Role::EventPicture:
        // Loaded into its buffer at its own size, the rest in the buffer's
        // colour: black behind a background, white behind an event picture.
        shows = covers ? QStringLiteral("the reader cuts off what lies right of or below the stage")
            : role == Role::Background
            ? QStringLiteral("the reader draws it from the top-left corner and fills the rest of the stage with black")
            : QStringLiteral("the reader draws it from the top-left corner and fills the rest of the stage with white");
        break;
    case Role::KeyedEventPicture:
        shows = QStringLiteral("the reader stretches it over the whole stage");
        break;
    case Role::Character:
        shows = QStringLiteral("the reader stretches it to fill its column, or, mirrored, draws it at its own size "
                               "from the column's top-left corner, so that it spills out of the column or leaves part "
                               "of it empty");
        break;
    }
    return QStringLiteral("%1 is %2 × %3 pixels, not the %4 × %5 it is drawn as: %6; export it at %4 × %5")
        .arg(relativePath)
        .arg(size.width())
        .arg(size.height())
        .arg(expected.width())
        .arg(expected.height())
        .arg(shows);
}

QString keyFringeWarning(const QString &relativePath, const QImage &picture, QRgb keyColor)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = keyColor & RGB_MASK;
    const auto isKey = [&image, key](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & RGB_MASK) == key;
    };
    int count = 0;
    QPoint sample;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x] & RGB_MASK;
            if (pixel == key || distance(pixel, key) > kFringeDistance)
                continue;
            if (!isKey(x - 1, y) && !isKey(x + 1, y) && !isKey(x, y - 1) && !isKey(x, y + 1))
                continue;
            if (count++ == 0)
                sample = QPoint(x, y);
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 has %2 pixels near the key colour RGB(255, 0, 128) beside transparent ones (the first at "
                          "x %3, y %4): they show as a pink fringe; export the art with anti-aliasing off against the "
                          "key colour, or over a transparent background and then flatten onto exact RGB(255, 0, 128)")
        .arg(relativePath)
        .arg(count)
        .arg(sample.x())
        .arg(sample.y());
}

} // namespace picturechecks
