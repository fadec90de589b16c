// The reader's answer to a key: from Enter at a waiting message to the first
// character of the next message on the screen, for a step that loads a
// background, a character list of three and shows two characters. The floor
// it is held against, measured in the same iterations, is decoding the same
// four pictures with QImageReader alone plus one copy of a whole frame.
// The reader decodes the step's pictures while it waits at the message
// before; it is measured with picture files as a story has them, changed
// long ago, and with files written just now, which it must read again to
// see that they are the same.
//
// The reading window is shown on the platform the program runs under
// (offscreen unless QT_QPA_PLATFORM says otherwise).

#include "benchmain.h"
#include "engine/readingtimers.h"
#include "forms/clickablelabel.h"
#include "forms/formwindow.h"
#include "forms/pendingpaints.h"
#include "forms/surfaceview.h"
#include "screencheck.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"
#include "story/scenariocommand.h"
#include "support/readerfixture.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Enough steps for every iteration of one run; a run is given this many.
constexpr int kSteps = 200;

// A picture with the look of a drawn one: smooth shading with some grain,
// which keeps JPEG from compressing it to nothing.
QImage artwork(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(16));
            row[x] = qRgb((x * 255 / size.width() + grain) & 0xFF, (y * 255 / size.height() + grain) & 0xFF,
                (x + y + seed + grain) & 0xFF);
        }
    }
    return image;
}

struct KeyRig {
    TestProgram test;
    std::unique_ptr<ReadingWindow> form;
    QByteArray format;
    QStringList pictures; // the files of one step, background first
    std::optional<Clock::time_point> firstCharacter;

    // settled: the pictures' files were last changed an hour ago, as a
    // story's files are; otherwise they were written just now.
    explicit KeyRig(const QByteArray &pictureFormat, bool settled = true)
        : format(pictureFormat)
    {
        FormWindow::installKeyPreview();
        resetSettings(test.settings());
        // The fastest paced speed: the typewriter sleeps after each
        // character, and the test's sleep shows what was drawn, as the
        // program's does, and marks the moment the first character is on
        // the screen, without sleeping.
        test.settings().typingSpeed = 0;
        test.onSleep = [this] {
            if (firstCharacter)
                return;
            showPendingPaints();
            firstCharacter = Clock::now();
        };

        writePicture(QStringLiteral("img/back01"), artwork(QSize(Stage::kWidth, Stage::kHeight), 1));
        for (int id = 1; id <= 3; ++id)
            writePicture(
                QStringLiteral("img/ed0%1").arg(id), artwork(QSize(Stage::kColumnWidth, Stage::kHeight), id + 1));
        if (settled) {
            for (const QString &path : std::as_const(pictures)) {
                QFile file(path);
                if (!file.open(QIODevice::ReadWrite)
                    || !file.setFileTime(
                        QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
                    qFatal("cannot date %s back", qPrintable(path));
            }
        }

        QStringList lines { QStringLiteral("8,0,,はじめの言葉。") };
        for (int i = 0; i < kSteps; ++i) {
            lines << QStringLiteral("3,1") << QStringLiteral("B,1,2,3") << QStringLiteral("5,1")
                  << QStringLiteral("6,-2")
                  << QStringLiteral("8,2,カイル,失礼いたします、＠様。,北の森で、また影の獣が出たとの報せです。");
        }
        writeChapter(test, 0, lines);

        form = std::make_unique<ReadingWindow>(test.program);
        form->load();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the reading window was never shown");
        test.timers.timer(readingtimers::kOpening).fire();
        if (form->state() != ReadingEngine::State::WaitingForReader)
            qFatal("the story did not stop at its first message");
    }

    void writePicture(const QString &relative, const QImage &image)
    {
        const QString path = test.storyDir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImageWriter writer(path, format);
        if (!writer.write(image))
            qFatal("cannot write %s", qPrintable(path));
        pictures << path;
    }

    // Enter, and the time until the first character of the next message.
    double answerSeconds()
    {
        // While the reader reads, the event loop has long since painted
        // what the last message left pending ("▼" among it).
        QCoreApplication::processEvents();
        firstCharacter.reset();
        const auto start = Clock::now();
        QTest::keyClick(form.get()->windowHandle(), Qt::Key_Return);
        if (!firstCharacter || form->state() != ReadingEngine::State::WaitingForReader)
            qFatal("Enter did not lead to the next message");
        return std::chrono::duration<double>(*firstCharacter - start).count();
    }

    // The floor: the step's four pictures decoded by Qt's reader, and one
    // frame copied.
    double floorSeconds(std::vector<char> &from, std::vector<char> &to)
    {
        const auto start = Clock::now();
        for (const QString &path : pictures) {
            QImageReader reader(path, format);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
        }
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// The manual time is the answer's; the floor of the same iterations is a
// counter beside it, and ratio is their quotient.
void BM_KeyToFirstCharacter(benchmark::State &state)
{
    KeyRig rig(state.range(0) ? "jpeg" : "bmp", state.range(1) != 0);
    std::vector<char> from(size_t(Stage::kWidth) * Stage::kHeight * 4, 1);
    std::vector<char> to(from.size());
    double answers = 0;
    double floors = 0;
    for (auto _ : state) {
        const double answer = rig.answerSeconds();
        state.SetIterationTime(answer);
        answers += answer;
        state.PauseTiming();
        floors += rig.floorSeconds(from, to);
        state.ResumeTiming();
    }
    if (!screencheck::matchesFullRepaint(rig.form->stageView())
        || !screencheck::matchesFullRepaint(rig.form->messageWindow().textSurface()))
        state.SkipWithError("the screen does not show the stage and the message as drawn");
    const double n = double(state.iterations());
    state.counters["answer_ms"] = answers / n * 1000.0;
    state.counters["floor_ms"] = floors / n * 1000.0;
    state.counters["ratio"] = answers / floors;
}
BENCHMARK(BM_KeyToFirstCharacter)
    ->ArgNames({ "jpeg", "settled" })
    ->ArgsProduct({ { 0, 1 }, { 1, 0 } })
    ->Iterations(kSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The answer taken apart: the step's lines one at a time, straight into
// the engine's executeLine, and what the advance does before its first line. 0 the
// background, 1 the character list, 2 a character, 3 a message up to its
// first character on the screen, 4 the advance's clearing of the message
// area after a waiting message, up to its yield, 5 a key that nothing waits
// for, which the window consumes, 6 one repaint of the stage, 7 the whole
// step line by line without the key and the clearing.
void BM_StepPart(benchmark::State &state)
{
    static const char *const lines[] = { "3,1", "B,1,2,3", "6,-2", "9,2,カイル,失礼いたします。" };
    KeyRig rig("bmp");
    const int part = int(state.range(0));
    const QString line = part < 4 ? QString::fromUtf8(lines[part]) : QString();
    MessageWindow &messages = rig.form->messageWindow();
    std::array<double, 5> inSequence {};
    for (auto _ : state) {
        if (part == 4) {
            // The state that a waiting message leaves, painted.
            messages.nextMark().show();
            messages.balloon().setShown(true);
            messages.speakerLabel().setText(QStringLiteral("カイル"));
            QCoreApplication::processEvents();
        } else if (part == 5 && !messages.nextMark().isHidden()) {
            messages.nextMark().hide();
            QCoreApplication::processEvents();
        }
        rig.firstCharacter.reset();
        const auto start = Clock::now();
        if (part == 4) {
            messages.speakerLabel().setText(QString());
            messages.textSurface().surface().clear();
            messages.textSurface().update();
            messages.nextMark().hide();
            messages.balloon().setShown(false);
            rig.test.program.services.doEvents();
        } else if (part == 5) {
            QTest::keyClick(rig.form.get()->windowHandle(), Qt::Key_Return);
        } else if (part == 6) {
            rig.form->stageView().repaint();
        } else if (part == 7) {
            auto mark = start;
            int index = 0;
            for (const char *const step : { "3,1", "B,1,2,3", "5,1", "6,-2", "9,2,カイル,失礼いたします。" }) {
                rig.form->engine().executeLine(ScenarioCommand::parse(QString::fromUtf8(step)));
                const auto now = index == 4 ? *rig.firstCharacter : Clock::now();
                inSequence[size_t(index++)] += std::chrono::duration<double>(now - mark).count();
                mark = now;
            }
        } else {
            rig.form->engine().executeLine(ScenarioCommand::parse(line));
        }
        const auto end = part == 3 || part == 7 ? *rig.firstCharacter : Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (part == 7) {
        // Each line's share of the step when the lines follow each other.
        static const char *const names[] = { "background_us", "table_us", "left_us", "middle_us", "message_us" };
        for (size_t i = 0; i < inSequence.size(); ++i)
            state.counters[names[i]] = inSequence[i] / double(state.iterations()) * 1e6;
    }
}
BENCHMARK(BM_StepPart)->ArgName("part")->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
