// A picture decoded ahead must load as the file loads at the moment it is
// asked for: the picture the file holds then, or the fault the loader raises
// then, whatever the file was when it was decoded.

#include "media/picture.h"
#include "stage/picturebatch.h"
#include "stage/picturelookahead.h"
#include "story/runtimeerror.h"
#include "support/picturefilechanges.h"
#include "support/watchdog.h"

#include <chrono>
#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

struct Outcome {
    std::optional<ErrorKind> fault;
    QSize size;
    QRgb pixel { 0 };
};

Outcome outcomeOf(const std::function<Picture()> &load)
{
    Outcome outcome;
    try {
        const Picture picture = load();
        outcome.size = picture.naturalSize();
        outcome.pixel = picture.image().pixel(0, 0);
    } catch (const RuntimeError &error) {
        outcome.fault = error.kind();
    }
    return outcome;
}

// Keeps both decoding threads busy until released, so that what is prepared
// meanwhile has not started.
class BusyDecoders {
public:
    BusyDecoders()
    {
        for (int i = 0; i < 2; ++i)
            pictureDecoders().start([this] {
                m_started.release();
                m_release.acquire();
            });
        m_started.acquire(2);
    }
    ~BusyDecoders()
    {
        m_release.release(2);
        pictureDecoders().waitForDone();
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
};

} // namespace

class TestPictureLookahead : public QObject {
    Q_OBJECT

private slots:
    void loadSeesTheFileAsItIsThen_data();
    void loadSeesTheFileAsItIsThen();
    void loadBeforeItsTurnDecodesItself();
    void goneWhileWaitingForItsTurn();
};

void TestPictureLookahead::loadSeesTheFileAsItIsThen_data()
{
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("change");

    for (const bool settled : { false, true }) {
        const char *const age = settled ? "settled" : "just written";
        for (const char *const change : { "none", "rewrite", "same size", "same size and time", "replace", "remove",
                 "folder", "cut short", "garbage", "repaired" })
            QTest::addRow("%s, %s", age, change) << settled << QString::fromLatin1(change);
    }
}

// Each change is made after the picture was decoded ahead; the load must
// give what loadPictureFile gives at that moment.
void TestPictureLookahead::loadSeesTheFileAsItIsThen()
{
    QFETCH(bool, settled);
    QFETCH(QString, change);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("back01"));
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    if (change == QLatin1String("repaired")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not yet a picture");
    } else {
        writeBitmapFile(path, QSize(4, 3), QColor(200, 10, 10));
    }
    if (settled)
        setModificationTime(path, longAgo);

    PictureLookahead lookahead;
    lookahead.prepare({ path, path });
    QVERIFY(lookahead.holds(path));
    // Wait until it was decoded, so that every change comes after.
    pictureDecoders().waitForDone();

    const std::optional<QDateTime> stamped = settled ? std::optional(longAgo) : std::nullopt;
    if (change == QLatin1String("same size") || change == QLatin1String("same size and time")) {
        writeBitmapFile(path, QSize(4, 3), QColor(10, 200, 10));
        // A copy tool that keeps the time stamp: only the status change
        // time tells.
        if (change == QLatin1String("same size and time") && settled)
            setModificationTime(path, longAgo);
    } else if (change == QLatin1String("repaired")) {
        writeBitmapFile(path, QSize(5, 2), QColor(10, 200, 10));
    } else {
        changePictureFile(path, change, change == QLatin1String("replace") ? stamped : std::nullopt);
    }

    const Outcome expected = outcomeOf([&] { return loadPictureFile(path); });
    const Outcome got = outcomeOf([&] { return lookahead.load(path); });
    QCOMPARE(got.fault, expected.fault);
    QCOMPARE(got.size, expected.size);
    QCOMPARE(got.pixel, expected.pixel);
    // Taken once: the next load is a plain one.
    QVERIFY(!lookahead.holds(path));
}

// A picture asked for before a decoding thread got to it is decoded by the
// caller instead of waiting behind the threads' other work.
void TestPictureLookahead::loadBeforeItsTurnDecodesItself()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ed01"));
    writeBitmapFile(path, QSize(2, 2), QColor(1, 2, 3));
    PictureLookahead lookahead;
    {
        BusyDecoders busy;
        lookahead.prepare({ path });
        const Watchdog watchdog(std::chrono::seconds(10), "a load before its turn");
        const Picture picture = lookahead.load(path);
        QCOMPARE(picture.image().pixel(0, 0), qRgb(1, 2, 3));
    }
}

// Forgetting, or ending, while pictures wait for their turn does not wait
// for them, and what is prepared afresh after forgetting loads.
void TestPictureLookahead::goneWhileWaitingForItsTurn()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ed01"));
    writeBitmapFile(path, QSize(2, 2), QColor(1, 2, 3));
    BusyDecoders busy;
    const Watchdog watchdog(std::chrono::seconds(10), "forgetting pictures not yet decoded");
    PictureLookahead lookahead;
    lookahead.prepare({ path });
    lookahead.clear();
    QVERIFY(!lookahead.holds(path));
    lookahead.prepare({ path });
    QVERIFY(lookahead.holds(path));
    QCOMPARE(lookahead.load(path).image().pixel(0, 0), qRgb(1, 2, 3));
    lookahead.prepare({ path });
}

QTEST_MAIN(TestPictureLookahead)
#include "tst_picturelookahead.moc"
