#pragma once

#include <QImage>
#include <QString>

// Checks of a story's pictures for what the reader draws without complaint
// but not as the artist meant. Each gives the warning's text, or an empty
// text when there is nothing to say.
namespace picturechecks {

// What a picture is drawn as: the whole stage (a background, or an event
// picture drawn whole or keyed over the background, 600 x 400) or a
// character's column (200 x 400).
enum class Role { Background, EventPicture, KeyedEventPicture, Character };

QSize expectedSize(Role role);

// A picture whose size is not the one its command draws, and what the
// reader then shows.
QString sizeWarning(const QString &relativePath, QSize size, Role role);

// Opaque pixels close to the key colour next to transparent ones: the edge
// of a figure painted anti-aliased against the key colour, which stays a
// pink fringe once the key colour is taken out, since only the exact key
// colour is transparent.
QString keyFringeWarning(const QString &relativePath, const QImage &image, QRgb keyColor);

} // namespace picturechecks
