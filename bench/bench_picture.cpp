// Picture loading, format by format, against Qt's reader alone on the same
// file: what the program's own checks (the file read whole, the format taken
// from the first bytes, the test for a cut-short file) and its conversion to
// the stage's pixel format cost on top of decoding.
//
// The pictures are the demo story's own 600 x 400 backgrounds (BMP, JPEG,
// GIF), the same BMP written as PNG, and the program's icon.

#include "platform/picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
