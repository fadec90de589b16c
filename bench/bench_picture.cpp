// Picture loading, format by format, against Qt's reader alone on the same
// file: what the program's own checks (the file read whole, the format taken
// from the first bytes, the test for a cut-short file) and its conversion to
// the stage's pixel format cost on top of decoding.
//
// The pictures are the demo story's own 600 x 400 backgrounds (BMP, JPEG,
// GIF), the same BMP written as PNG, and the program's icon.

#include "benchmain.h"
#include "media/picture.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

struct Sample {
    const char *format;
    QString path;
};

const std::vector<Sample> &samples()
{
    static QTemporaryDir dir;
    static const std::vector<Sample> list = [] {
        const QString source = QStringLiteral(VELDRANA_SOURCE_DIR);
        const QString png = dir.filePath(QStringLiteral("back01.png"));
        QImage(source + QStringLiteral("/demo/img/back01"), "bmp").save(png, "png");
        return std::vector<Sample> {
            { "bmp", source + QStringLiteral("/demo/img/back01") },
            { "jpeg", source + QStringLiteral("/demo/img/back02") },
            { "gif", source + QStringLiteral("/demo/img/back04") },
            { "png", png },
            { "ico", source + QStringLiteral("/assets/app.ico") },
        };
    }();
    return list;
}

// The plain bitmaps that the loader unpacks itself must come out exactly as
// Qt's reader makes them, or the figures below compare different pictures.
// The variants cover what the loader's own path reads: rows stored either
// way up, row padding, the resolution fields, a gap before the pixels.
QByteArray withField(QByteArray bytes, int at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return bytes;
}

bool loaderMatchesQt()
{
    QImage odd(201, 37, QImage::Format_RGB32);
    for (int y = 0; y < odd.height(); ++y)
        for (int x = 0; x < odd.width(); ++x)
            odd.setPixel(x, y, qRgb(x & 0xFF, (y * 7) & 0xFF, (x ^ y) & 0xFF));
    QByteArray oddBytes;
    QBuffer oddBuffer(&oddBytes);
    oddBuffer.open(QIODevice::WriteOnly);
    odd.save(&oddBuffer, "BMP");
    QFile demo(QStringLiteral(VELDRANA_SOURCE_DIR) + QStringLiteral("/demo/img/ed01"));
    demo.open(QIODevice::ReadOnly);
    QByteArray gapped = withField(oddBytes, 10, 58);
    gapped.insert(54, "\x01\x02\x03\x04", 4);

    const QList<QByteArray> variants {
        demo.readAll(),
        oddBytes,
        withField(oddBytes, 22, -37),
        withField(withField(oddBytes, 38, 0), 42, 1234),
        gapped,
        oddBytes + QByteArray(100, '\x7F'),
    };
    for (const QByteArray &bytes : variants) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        const QImage expected = QImageReader(&device, "bmp").read().convertToFormat(QImage::Format_RGB32);
        const QImage loaded = loadPictureData(bytes).image();
        if (loaded != expected || loaded.dotsPerMeterX() != expected.dotsPerMeterX()
            || loaded.dotsPerMeterY() != expected.dotsPerMeterY())
            return false;
    }
    return true;
}

void nameArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgName("format");
    for (size_t i = 0; i < 5; ++i)
        benchmark->Arg(int64_t(i));
}

void BM_LoadPictureFile(benchmark::State &state)
{
    const Sample &sample = samples().at(size_t(state.range(0)));
    state.SetLabel(sample.format);
    static const bool matches = loaderMatchesQt();
    if (!matches) {
        state.SkipWithError("the loader's bitmaps differ from Qt's reader's");
        return;
    }
    for (auto _ : state) {
        const Picture picture = loadPictureFile(sample.path);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
}
BENCHMARK(BM_LoadPictureFile)->Apply(nameArguments)->Unit(benchmark::kMicrosecond);

void BM_QImageReaderAlone(benchmark::State &state)
{
    const Sample &sample = samples().at(size_t(state.range(0)));
    state.SetLabel(sample.format);
    for (auto _ : state) {
        QImageReader reader(sample.path, sample.format);
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageReaderAlone)->Apply(nameArguments)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
