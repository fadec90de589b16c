#include "fuzzsupport.h"

#include "forms/formwindow.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace fuzz {

namespace {

void writePicture(const QString &path, QSize size, QColor color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.setPixelColor(1, 1, QColor(255, 0, 128));
    image.save(path, format);
}

} // namespace

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char *argv[] = { name, nullptr };
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

QString fixtureStoryFolder()
{
    static QTemporaryDir folder;
    static bool made = false;
    if (!made) {
        made = true;
        QDir root(folder.path());
        root.mkpath(QStringLiteral("dat"));
        root.mkpath(QStringLiteral("img"));
        root.mkpath(QStringLiteral("snd"));
        writePicture(root.filePath(QStringLiteral("img/back01")), QSize(600, 400), Qt::darkBlue, "BMP");
        writePicture(root.filePath(QStringLiteral("img/ribent01")), QSize(600, 400), Qt::darkRed, "JPEG");
        writePicture(root.filePath(QStringLiteral("img/ed01")), QSize(200, 400), Qt::green, "BMP");
        writePicture(root.filePath(QStringLiteral("img/oa05")), QSize(120, 300), Qt::yellow, "PNG");
        writePicture(root.filePath(QStringLiteral("img/lu20")), QSize(200, 400), Qt::cyan, "BMP");
        QFile junk(root.filePath(QStringLiteral("img/back02")));
        if (junk.open(QIODevice::WriteOnly))
            junk.write("not a picture");
    }
    return folder.path();
}

SilentProgram::SilentProgram()
    : HeadlessProgram(fixtureStoryFolder(), Events::Processed)
{
    useStageMaskColor();
}

} // namespace fuzz
