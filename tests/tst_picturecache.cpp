// The stage's picture cache must give what the loader gives: the picture a
// file holds now, and every fault the loader raises, at the same load.

#include "media/picturecache.h"
#include "story/runtimeerror.h"
#include "support/picturefilechanges.h"

#include <optional>
#include <QDateTime>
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
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::optional<ErrorKind>>("fault");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("pixel");

    const std::optional<ErrorKind> none;
    // A file written just now is never kept; one that had settled is, and
    // only its stamp tells that it changed.
    for (const bool settled : { false, true }) {
        const char *const age = settled ? "settled" : "just written";
        QTest::addRow("%s, unchanged", age) << settled << "none" << none << QSize(4, 3) << qRgb(200, 10, 10);
        QTest::addRow("%s, rewritten with another picture", age)
            << settled << "rewrite" << none << QSize(5, 2) << qRgb(10, 200, 10);
        QTest::addRow("%s, rewritten, same size and time", age)
            << settled << "same size and time" << none << QSize(4, 3) << qRgb(10, 200, 10);
        QTest::addRow("%s, replaced by another file", age)
            << settled << "replace" << none << QSize(5, 2) << qRgb(10, 200, 10);
        QTest::addRow("%s, removed", age)
            << settled << "remove" << std::optional(ErrorKind::FileNotFound) << QSize() << QRgb(0);
        QTest::addRow("%s, a folder in its place", age)
            << settled << "folder" << std::optional(ErrorKind::FileNotFound) << QSize() << QRgb(0);
        QTest::addRow("%s, no picture any more", age)
            << settled << "garbage" << std::optional(ErrorKind::InvalidPicture) << QSize() << QRgb(0);
    }
}

void TestPictureCache::secondLoadSeesTheFileAsItIsNow()
{
    QFETCH(bool, settled);
    QFETCH(QString, change);
    QFETCH(std::optional<ErrorKind>, fault);
    QFETCH(QSize, size);
    QFETCH(QRgb, pixel);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ed01"));
    const std::optional<QDateTime> longAgo
        = settled ? std::optional(QDateTime::currentDateTime().addSecs(-3600)) : std::nullopt;
    writeBitmapFile(path, QSize(4, 3), QColor(200, 10, 10), longAgo);
    PictureCache cache;
    const Picture first = cache.load(path);
    QCOMPARE(first.naturalSize(), QSize(4, 3));

    if (change == QLatin1String("same size and time")) {
        // A copy tool that keeps the time stamp: only the status change
        // time tells.
        writeBitmapFile(path, QSize(4, 3), QColor(10, 200, 10), longAgo);
    } else {
        changePictureFile(path, change, longAgo);
    }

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
    // Kept is kept: an unchanged settled file is not decoded again.
    QCOMPARE(picture.image().constBits() == first.image().constBits(), settled && change == QLatin1String("none"));
}

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
