// The typewriter of the reading window. At the instant speed a whole
// message of four full lines has to reach the screen quickly, character by
// character; at the paced speeds the time spent drawing must not stretch
// the pauses that the reader chose.
//
// The window is shown on the platform the program runs under (offscreen
// unless QT_QPA_PLATFORM says otherwise, e.g. xcb under Xvfb), so that each
// paint is a real paint and flush.

#include "benchmain.h"
#include "forms/surfaceview.h"
#include "program/qtservices.h"
#include "screencheck.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "stage/messagewindow.h"
#include "story/messagetext.h"
#include "story/scenariocommand.h"
#include "support/testprogram.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <QApplication>
#include <QTest>

namespace {

// A full line of the message area: the first 35 full-width characters of
// a line of the story, which is one character longer.
QString fullLine()
{
    return QStringLiteral("月明かりの露台に一人の青年が立っている長い銀の髪が夜風にゆるく揺れていた").left(35);
}

// A message of the given lines, in the middle balloon, with a speaker.
QString messageOfLines(int lines, int lastLength = 35)
{
    QString text = QStringLiteral("2,カイル");
    for (int i = 0; i < lines; ++i)
        text += QLatin1Char(',') + (i + 1 == lines ? fullLine().left(lastLength) : fullLine());
    return text;
}

struct ReaderRig {
    TestProgram test;
    std::unique_ptr<ReadingWindow> form;

    explicit ReaderRig(int16_t speed, bool shown = true)
    {
        resetSettings(test.settings());
        test.settings().typingSpeed = speed;
        form = std::make_unique<ReadingWindow>(test.program);
        if (shown) {
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                qFatal("the reading window was never shown");
        }
    }

    MessageWindow &messages() { return form->messageWindow(); }
    void show(const QString &text) { form->engine().executeLine(ScenarioCommand::parse(QStringLiteral("9,") + text)); }
};

// Speed 3, four lines of 35 full-width characters. Argument 0 draws into a
// hidden window, where a paint costs nothing, so the difference between the
// two is the cost of putting each character on the screen.
void BM_ShowMessageInstant(benchmark::State &state)
{
    ReaderRig rig(3, state.range(0) != 0);
    const QString message = messageOfLines(4);
    for (auto _ : state)
        rig.show(message);
    if (state.range(0) && !screencheck::matchesFullRepaint(rig.messages().textSurface()))
        state.SkipWithError("the screen does not show the typed message");
    state.counters["per_char"]
        = benchmark::Counter(4 * 35, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShowMessageInstant)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A repaint of the whole text surface, against repainting only the cell of
// the character that has just been drawn: what each paint costs.
void BM_TextRefresh(benchmark::State &state)
{
    ReaderRig rig(3);
    SurfaceView &msg1 = rig.messages().textSurface();
    const QRect cell(0, 0, message::kCellWidth, message::kLineHeight);
    for (auto _ : state) {
        if (state.range(0))
            msg1.repaint(cell.translated(msg1.contentOffset()));
        else
            msg1.repaint();
    }
}
BENCHMARK(BM_TextRefresh)->ArgName("cell_only")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Speeds 0 to 2 with the program's own sleep and event handling: 100
// characters, whose nominal length is 100 pauses of 50, 100 or 150 ms.
// overrun_pct is how much longer the typing really took.
void BM_TypewriterPacing(benchmark::State &state)
{
    const auto speed = static_cast<int16_t>(state.range(0));
    ReaderRig rig(speed);
    const Services real = makeProgramServices(rig.test.storyPath(), nullptr, nullptr);
    rig.test.program.services.sleep = real.sleep;
    rig.test.program.services.doEvents = real.doEvents;
    const QString message = messageOfLines(3, 30);
    const double nominal = 100.0 * (speed + 1) * 50.0 / 1000.0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.show(message);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perRun = total / double(state.iterations());
    state.counters["nominal_s"] = nominal;
    state.counters["overrun_pct"] = (perRun - nominal) / nominal * 100.0;
}
BENCHMARK(BM_TypewriterPacing)
    ->ArgName("speed")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
