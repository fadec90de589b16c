/*
 * Checks the pictures, icons and sound built into the program through Qt's resource paths, then
 * plays the demo story from the source tree one chapter at a time. The picture and story checks
 * are table-driven: a _data slot fills the rows, and Qt Test calls the slot of the same name once
 * for each row. The story check sets up its own program, window and driver per row, so no reading
 * position carries over from one chapter to the next.
 */
#include "harness/storydriver.h"
#include "media/picture.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "support/testprogram.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtTest>

// The program's own pictures, each in the format and size its window
// expects, and the bundled demo story, read through the real interpreter.
class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void pictureFormatsAndSizes_data();
    void pictureFormatsAndSizes();
    void iconsCarryTheirSizes();
    void chimeIsPlayablePcm();
    void demoStoryReadsWithoutError_data();
    void demoStoryReadsWithoutError();
};

void TestAssets::pictureFormatsAndSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("title") << "title.gif" << QSize(300, 300);
    const struct {
        const char *name;
        QSize size;
    } buttons[] = { { "btn_new", { 59, 21 } }, { "btn_load", { 43, 28 } }, { "btn_end", { 43, 22 } },
        { "btn_info", { 72, 20 } }, { "btn_about", { 72, 19 } } };
    for (const auto &button : buttons) {
        QTest::newRow(button.name) << QString::fromLatin1(button.name) + QStringLiteral(".gif") << button.size;
        // The hover picture is held to the size of its plain one: btn_new_hover.gif must be 59 by
        // 21 just as btn_new.gif is.
        QTest::newRow(qPrintable(QString::fromLatin1(button.name) + QStringLiteral(" hover")))
            << QString::fromLatin1(button.name) + QStringLiteral("_hover.gif") << button.size;
    }
    QTest::newRow("profile page") << "profile.gif" << QSize(400, 500);
    QTest::newRow("settings ground") << "settings_ground.gif" << QSize(300, 300);
    QTest::newRow("button face") << "button_face.gif" << QSize(300, 40);
}

void TestAssets::pictureFormatsAndSizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QImageReader reader(QStringLiteral(":/assets/") + name);
    // With detection off the reader tries only the format set next, so a PNG renamed to .gif fails
    // here instead of being read by its content.
    reader.setAutoDetectImageFormat(false);
    reader.setFormat("gif");
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void TestAssets::iconsCarryTheirSizes()
{
    QImageReader application(QStringLiteral(":/assets/app.ico"), "ico");
    QList<QSize> sizes;
    for (int i = 0; i < application.imageCount(); ++i) {
        // An icon file holds several pictures; without the jump, read would not step through them
        // and the list would miss sizes.
        application.jumpToImage(i);
        sizes << application.read().size();
    }
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));

    QFile balloonFile(QStringLiteral(":/assets/balloon.ico"));
    QVERIFY(balloonFile.open(QIODevice::ReadOnly));
    const Picture balloon = loadPictureData(balloonFile.readAll());
    QCOMPARE(balloon.kind(), PictureKind::Icon);
    QCOMPARE(balloon.naturalSize(), QSize(32, 32));
    // The balloon stands on the stage with its own transparency.
    QCOMPARE(qAlpha(balloon.image().pixel(0, 0)), 0);
}

void TestAssets::chimeIsPlayablePcm()
{
    QFile chime(QStringLiteral(":/assets/chime.wav"));
    QVERIFY(chime.open(QIODevice::ReadOnly));
    const QByteArray bytes = chime.readAll();
    QVERIFY(bytes.startsWith("RIFF"));
    // A four-byte length follows "RIFF", so the form type stands at offset 8.
    QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
}

void TestAssets::demoStoryReadsWithoutError_data()
{
    QTest::addColumn<int>("chapter");
    for (int chapter = 0; chapter <= 5; ++chapter)
        QTest::newRow(qPrintable(QStringLiteral("r0%1").arg(chapter))) << chapter;
}

void TestAssets::demoStoryReadsWithoutError()
{
    QFETCH(int, chapter);
    const QString demo = QStringLiteral(VELDRANA_SOURCE_DIR "/demo");
    QVERIFY2(QFile::exists(demo + QStringLiteral("/dat/r00")), "the demo story is missing from the source tree");

    TestProgram test;
    test.program.services.storyFolder = demo;
    resetSettings(test.settings());
    test.settings().typingSpeed = 3;
    test.settings().currentChapter = static_cast<int16_t>(chapter);
    test.settings().replaying = 1;
    // Progress 5 puts chapters 0 to 4 below it, which decides how the reading ends in the last
    // check.
    test.store->write(QStringLiteral("Chapter_no"), QStringLiteral("5"));
    ReadingWindow form(test.program);
    form.load();
    const int stops = StoryDriver(form.engine(), test.timers, StoryDriver::Scope::OneChapter).run();
    // Printed before the check, which leaves the function on failure and would hide what went
    // wrong.
    for (const RuntimeError &error : test.errors.errors)
        qWarning("%s", qPrintable(error.report()));
    QVERIFY(test.errors.errors.empty());
    // A run that stopped nowhere would also have an empty error list, so the count proves that
    // something was read.
    QVERIFY(stops > 0);
    // Each chapter ends properly: the epilogue with the closing panel, any
    // other (replayed below the progress) by closing the reading window.
    QCOMPARE(form.state(), chapter == 5 ? ReadingEngine::State::Finished : ReadingEngine::State::Closed);
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
