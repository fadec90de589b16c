#include "support/picturefilechanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

void writeBitmapFile(const QString &path, QSize size, QColor color, const std::optional<QDateTime> &modified)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "BMP"));
    if (modified)
        setModificationTime(path, *modified);
}

void setModificationTime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

void changePictureFile(const QString &path, const QString &change, const std::optional<QDateTime> &modified)
{
    const QColor green(10, 200, 10);
    if (change == QLatin1String("rewrite")) {
        writeBitmapFile(path, QSize(5, 2), green, modified);
    } else if (change == QLatin1String("replace")) {
        const QString other = path + QStringLiteral(".new");
        writeBitmapFile(other, QSize(5, 2), green, modified);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (change == QLatin1String("cut short")) {
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    } else if (change == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("not a picture") > 0);
    }
}
