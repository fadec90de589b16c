#pragma once

#include <QImage>
#include <QString>

// The kind of a loaded picture, numbered as the picture object reports it.
enum class PictureKind { None = 0, Bitmap = 1, Icon = 3 };

// A picture loaded from a file: a bitmap (every format but icons) or an icon
// with its own transparency, at its natural size.
class Picture {
public:
    Picture() = default;
    Picture(PictureKind kind, QImage image);

    PictureKind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == PictureKind::None; }
    QSize naturalSize() const { return m_image.size(); }
    // RGB32 for bitmaps, ARGB32 (premultiplied) for icons.
    const QImage &image() const { return m_image; }

private:
    PictureKind m_kind { PictureKind::None };
    QImage m_image;
};

// Loads a picture by its content, not its name: BMP, GIF (the first frame),
// JPEG, ICO and PNG. A missing file raises FileNotFound; anything else that
// is not a readable picture raises InvalidPicture.
Picture loadPictureFile(const QString &path);

// The two halves of loadPictureFile: the file's bytes, raising what a
// missing, irregular or oversized file raises, and the picture they hold,
// raising what they raise as the file at path.
QByteArray readPictureFileBytes(const QString &path);
Picture decodePictureFileBytes(const QByteArray &bytes, const QString &path);

// The same for picture bytes already in memory (the reader and the fuzzers).
Picture loadPictureData(const QByteArray &bytes);
