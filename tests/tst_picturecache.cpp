// The stage's picture cache must give what the loader gives: the picture a
// file holds now, and every fault the loader raises, at the same load.

#include "platform/picturecache.h"
#include "platform/runtimeerror.h"
#include "support/picturefilechanges.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<ErrorKind>)

class TestPictureCache : public QObject {
    Q_OBJECT

private slots:
    void secondLoadSeesTheFileAsItIsNow_data();
    void secondLoadSeesTheFileAsItIsNow();
};

void TestPictureCache::secondLoadSeesTheFileAsItIsNow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::optional<ErrorKind>>("fault");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("pixel");

    const std::optional<ErrorKind> none;
    QTest::newRow("unchanged") << "none" << none << QSize(4, 3) << qRgb(200, 10, 10);
    QTest::newRow("rewritten with another picture") << "rewrite" << none << QSize(5, 2) << qRgb(10, 200, 10);
    QTest::newRow("replaced by another file") << "replace" << none << QSize(5, 2) << qRgb(10, 200, 10);
    QTest::newRow("removed") << "remove" << std::optional(ErrorKind::FileNotFound) << QSize() << QRgb(0);
    QTest::newRow("a folder in its place") << "folder" << std::optional(ErrorKind::FileNotFound) << QSize() << QRgb(0);
    QTest::newRow("no picture any more") << "garbage" << std::optional(ErrorKind::InvalidPicture) << QSize() << QRgb(0);
}

void TestPictureCache::secondLoadSeesTheFileAsItIsNow()
{
    QFETCH(QString, change);
    QFETCH(std::optional<ErrorKind>, fault);
    QFETCH(QSize, size);
    QFETCH(QRgb, pixel);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ed01"));
    writeBitmapFile(path, QSize(4, 3), QColor(200, 10, 10));
    PictureCache cache;
    QCOMPARE(cache.load(path).naturalSize(), QSize(4, 3));

    changePictureFile(path, change);

    std::optional<ErrorKind> raised;
    Picture picture;
    try {
        picture = cache.load(path);
    } catch (const RuntimeError &error) {
        raised = error.kind();
    }
    QCOMPARE(raised, fault);
    if (fault)
        return;
    QCOMPARE(picture.naturalSize(), size);
    QCOMPARE(picture.image().pixel(0, 0), pixel);
}

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
