#include "fuzzsupport.h"

#include "platform/formwindow.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace fuzz {

namespace {

class SilentSound : public SoundPlayer {
public:
    void play(const QString &, SoundMode) override { }
};

// Unloads every window at once, as a reader who presses OK straight away.
class ClosingModalRunner : public ModalRunner {
public:
    void showModal(FormWindow &window) override
    {
        window.load();
        window.unload();
    }
};

// Run-time errors are the defined outcome of bad content: they are caught
// by the fuzzers themselves, so reaching this reporter is no finding.
class IgnoringReporter : public ErrorReporter {
public:
    void report(const RuntimeError &) override { }
};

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
{
    static SilentSound sound;
    static ClosingModalRunner modal;
    static IgnoringReporter errors;
    static QTemporaryDir settings;
    store = std::make_unique<SettingsStore>(settings.filePath(QStringLiteral("mirvane/mirvane.ini")));
    Services &s = program.services;
    s.programFolder = fixtureStoryFolder();
    s.sleep = [](int) {};
    s.doEvents = [] { QCoreApplication::processEvents(); };
    s.messageBox = [](QWidget *, const QString &, const QString &) {};
    s.endProgram = [] {};
    s.sound = &sound;
    s.store = store.get();
    s.modal = &modal;
    s.errors = &errors;
    program.drawEffect.MaskColor = 0x8000FF;
}

SilentProgram::~SilentProgram() = default;

} // namespace fuzz
