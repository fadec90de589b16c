#pragma once

#include <optional>
#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>

// Picture files for the tests of loaders that keep what they decoded: such a
// loader must give what the file holds at the moment it is asked, however
// the file changed since.

// Writes a solid-colour BMP file, last modified at modified if given.
void writeBitmapFile(
    const QString &path, QSize size, QColor color, const std::optional<QDateTime> &modified = std::nullopt);

// Sets a file's modification time.
void setModificationTime(const QString &path, const QDateTime &when);

// Changes the picture file at path as a story's file may change:
//   "rewrite"  another picture, 5 x 2 and green (rgb 10, 200, 10), written
//              over it;
//   "replace"  that picture as another file, moved in its place;
//   "remove"   no file any more;
//   "folder"   a folder in its place;
//   "cut short" the first half of the file alone, as a copy cut off;
//   "garbage"  a file that holds no picture.
// A new picture is last modified at modified if given. Any other change
// does nothing.
void changePictureFile(
    const QString &path, const QString &change, const std::optional<QDateTime> &modified = std::nullopt);
