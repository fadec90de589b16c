#include "support/readerfixture.h"

#include "platform/int16.h"
#include "platform/scenariofile.h"

#include <QBuffer>
#include <QImage>

QByteArray scenarioBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encodeCp932(line);
        bytes += "\r\n";
    }
    return bytes;
}

void writeChapter(TestProgram &test, int chapter, const QStringList &lines)
{
    test.writeStoryFile(QStringLiteral("dat/r") + int16::twoDigits(chapter), scenarioBytes(lines));
}

void writePicture(TestProgram &test, const QString &relativePath, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    test.writeStoryFile(relativePath, bytes);
}
