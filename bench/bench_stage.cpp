// The stage's costs against the floor they cannot go below: a character
// command and a transparent event picture against a memcpy of the bytes
// they move, and a background line against decoding its file alone.
//
// The stage is built on a hidden view, so that its repaint costs nothing
// and only the composing is measured.

#include "benchmain.h"
#include "forms/surface.h"
#include "forms/surfaceview.h"
#include "media/picture.h"
#include "settings/programstate.h"
#include "stage/stage.h"
#include "stage/transparentdrawing.h"
#include "story/scenariocommand.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <vector>

namespace {

constexpr uint32_t kKey = 0xFFFF0080; // RGB(255, 0, 128) as a pixel
constexpr size_t kFrameBytes = size_t(Stage::kWidth) * Stage::kHeight * 4;
constexpr size_t kColumnBytes = size_t(Stage::kColumnWidth) * Stage::kHeight * 4;

// A picture with the look of a drawn one: smooth shading with some grain,
// which keeps JPEG from compressing it to nothing.
QImage artwork(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(16));
            row[x] = qRgb((x * 255 / size.width() + grain) & 0xFF, (y * 255 / size.height() + grain) & 0xFF,
                (x + y + grain) & 0xFF);
        }
    }
    return image;
}

// A character: its figure over the key colour, as the story's pictures are.
QImage characterPicture()
{
    QImage image = artwork(QSize(Stage::kColumnWidth, Stage::kHeight));
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (x < 40 || x >= 160 || y < 60)
                row[x] = kKey;
        }
    }
    return image;
}

struct StoryFolder {
    QTemporaryDir dir;

    StoryFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("img"));
        write(QStringLiteral("back07"), artwork(QSize(Stage::kWidth, Stage::kHeight)), "bmp");
        write(QStringLiteral("back08"), artwork(QSize(Stage::kWidth, Stage::kHeight)), "jpeg");
        write(QStringLiteral("ed12"), characterPicture(), "bmp");
    }

    QString path(const QString &name) const { return dir.filePath(QStringLiteral("img/") + name); }

    void write(const QString &name, const QImage &image, const char *format) const
    {
        QImageWriter writer(path(name), format);
        writer.write(image);
    }
};

StoryFolder &story()
{
    static StoryFolder folder;
    return folder;
}

struct StageRig {
    ProgramState programState;
    TransparentDrawing effect { kStageMaskColor };
    SurfaceView view { QSize(Stage::kWidth, Stage::kHeight), Qt::black, SurfaceView::Border::Sunken, nullptr };
    Stage stage { programState, effect, story().dir.path(), view };
};

void memcpyOf(benchmark::State &state, size_t bytes)
{
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// 5-7: the bytes that composing the frame in work would move (the stage
// copied to work, the background's column into it, the character drawn
// transparently, work copied to the stage), the yardstick for the command,
// which composes on the stage's own image and moves only the column.
constexpr size_t kCharacterBytes = 2 * kFrameBytes + kColumnBytes + kColumnBytes;

void BM_CharacterCommand(benchmark::State &state)
{
    StageRig rig;
    rig.stage.background(ScenarioCommand::parse(QStringLiteral("3 7")));
    rig.stage.characterTable(ScenarioCommand::parse(QStringLiteral("B 12")));
    const ScenarioCommand command
        = ScenarioCommand::parse(state.range(0) ? QStringLiteral("6 -12") : QStringLiteral("6 12"));
    for (auto _ : state) {
        rig.stage.character(command);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCharacterBytes));
}
BENCHMARK(BM_CharacterCommand)->ArgName("mirrored")->Arg(0)->Arg(1);

void BM_MemcpyCharacterBytes(benchmark::State &state)
{
    memcpyOf(state, kCharacterBytes);
}
BENCHMARK(BM_MemcpyCharacterBytes);

// The character's draw alone (unmirrored and mirrored), and the same draw the way Qt's own calls
// would do it (a mask from the key colour made into an alpha channel, then
// painted over): the reference that the hand-written pass has to beat.
void BM_CharacterDraw(benchmark::State &state)
{
    const Picture picture(PictureKind::Bitmap, characterPicture());
    Surface work(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    const TransparentDrawing effect { kStageMaskColor };
    const int width = state.range(0) ? -Stage::kColumnWidth : Stage::kColumnWidth;
    for (auto _ : state) {
        effect.drawTransparent(work, 200, 0, width, Stage::kHeight, picture);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kColumnBytes));
}
BENCHMARK(BM_CharacterDraw)->ArgName("mirrored")->Arg(0)->Arg(1);

void BM_CharacterDrawWithQtCalls(benchmark::State &state)
{
    const QImage picture = characterPicture();
    Surface work(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    for (auto _ : state) {
        QImage colour = picture.convertToFormat(QImage::Format_ARGB32);
        colour.setAlphaChannel(picture.createMaskFromColor(kKey, Qt::MaskOutColor));
        QPainter painter(&work.image());
        painter.drawImage(200, 0, colour);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kColumnBytes));
}
BENCHMARK(BM_CharacterDrawWithQtCalls);

// 4 with a negative number, after its file is read: the background copied
// to work, the event picture drawn over it, work copied to the stage.
constexpr size_t kEventBytes = 3 * kFrameBytes;

void BM_TransparentEventPicture(benchmark::State &state)
{
    QImage event = artwork(QSize(Stage::kWidth, Stage::kHeight));
    for (int y = 0; y < event.height(); y += 2)
        std::fill_n(reinterpret_cast<QRgb *>(event.scanLine(y)), 300, kKey);
    Surface back(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    Surface view(QSize(Stage::kWidth, Stage::kHeight), Qt::white);
    Surface work(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    Surface main(QSize(Stage::kWidth, Stage::kHeight), Qt::black);
    back.loadPicture(Picture(PictureKind::Bitmap, artwork(QSize(Stage::kWidth, Stage::kHeight))));
    view.loadPicture(Picture(PictureKind::Bitmap, event));
    const TransparentDrawing effect { kStageMaskColor };
    const QRect frame(0, 0, Stage::kWidth, Stage::kHeight);
    for (auto _ : state) {
        copyRect(back, work, frame);
        effect.drawTransparent(work, 0, 0, Stage::kWidth, Stage::kHeight, view.picture());
        copyRect(work, main, frame);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEventBytes));
}
BENCHMARK(BM_TransparentEventPicture);

void BM_MemcpyEventBytes(benchmark::State &state)
{
    memcpyOf(state, kEventBytes);
}
BENCHMARK(BM_MemcpyEventBytes);

// 3: the whole line, from the file's path to the stage; against the same
// file decoded by Qt's reader and nothing else. Argument 0 is a BMP, 1 a JPEG.
void BM_BackgroundLine(benchmark::State &state)
{
    StageRig rig;
    const ScenarioCommand command
        = ScenarioCommand::parse(state.range(0) ? QStringLiteral("3 8") : QStringLiteral("3 7"));
    for (auto _ : state) {
        rig.stage.background(command);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackgroundLine)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_QImageReaderAlone(benchmark::State &state)
{
    const QString path = story().path(state.range(0) ? QStringLiteral("back08") : QStringLiteral("back07"));
    const QByteArray format = state.range(0) ? "jpeg" : "bmp";
    for (auto _ : state) {
        QImageReader reader(path, format);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageReaderAlone)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

// The stage needs a widget for its view, which is never shown.
int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
