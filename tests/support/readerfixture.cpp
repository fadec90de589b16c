#include "support/readerfixture.h"

#include "harness/storydriver.h"
#include "screens/readingwindow.h"

#include "story/int16.h"
#include "story/scenariofile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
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

void dateStoryBack(TestProgram &test)
{
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    QDirIterator files(test.storyPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(hourAgo, QFileDevice::FileModificationTime))
            qFatal("cannot date %s back", qPrintable(file.fileName()));
    }
}

void writeChapter(TestProgram &test, int chapter, const QStringList &lines)
{
    test.writeStoryFile(QStringLiteral("dat/r") + int16::twoDigits(chapter), scenarioBytes(lines));
}

QByteArray bmpBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void writePicture(TestProgram &test, const QString &relativePath, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    test.writeStoryFile(relativePath, bmpBytes(image));
}

void writeStripedBackground(TestProgram &test, const QString &relativePath)
{
    QImage back(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            back.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(250, 250, 250) : qRgb(x % 256, y % 256, 90));
    test.writeStoryFile(relativePath, bmpBytes(back));
}

QImage grabOf(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<GrabbedStop> readChapterGrabbingStops(TestProgram &test)
{
    std::vector<GrabbedStop> stops;
    ReadingWindow window(test.program);
    window.load();
    window.show();
    StoryDriver(window.engine(), test.timers, StoryDriver::Scope::OneChapter).run([&](const ReadingStop &stop) {
        if (stop.kind == ReadingStop::Kind::Message || stop.kind == ReadingStop::Kind::Pause)
            stops.push_back({ stop, grabOf(window) });
        return true;
    });
    return stops;
}

QStringList sceneChapter()
{
    return {
        QStringLiteral("3,1"),
        QStringLiteral("B,1,2"),
        QStringLiteral("5,1"),
        QStringLiteral("8,1,＠,最初の言葉。"),
        QStringLiteral("D"),
        QStringLiteral("0,2"),
        QStringLiteral("E"),
        QStringLiteral("9,2,,重ねる前の長い行です。"),
        QStringLiteral("6,-2"),
        QStringLiteral("8,2,カイル,短い行。,二行目"),
        QStringLiteral("1,door.wav"),
        QStringLiteral("4,-1"),
        QStringLiteral("8,3,,イベントの上。"),
        QStringLiteral("A"),
        QStringLiteral("8,0,,黒い舞台。"),
    };
}

void writeSceneryPictures(TestProgram &test)
{
    writePicture(test, QStringLiteral("img/back01"), QSize(600, 400), QColor(20, 40, 160));
    writePicture(test, QStringLiteral("img/ribent01"), QSize(600, 400), QColor(200, 120, 40));
    writePicture(test, QStringLiteral("img/ed01"), QSize(200, 400), QColor(255, 0, 128));
    writePicture(test, QStringLiteral("img/ed02"), QSize(200, 400), QColor(20, 160, 60));
}
