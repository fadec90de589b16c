// Scenario bytes through the line reader and the interpreter of a hidden
// reading window: only run-time errors may come out.
#include "fuzzsupport.h"
#include "screens/readingwindow.h"
#include "settings/settingsroutines.h"
#include "story/scenariocommand.h"
#include "story/scenariofile.h"

#include <cstdint>
#include <cstdlib>
#include <QFile>
#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    // Long inputs only repeat what short ones find, at a cost in time.
    if (size > 4096)
        return 0;
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    fuzz::SilentProgram silent;
    resetSettings(silent.program.programState.settings);
    // The first byte picks the reader settings, so that every speed and
    // both sound choices are reached.
    if (size > 0) {
        silent.program.programState.settings.typingSpeed = static_cast<int16_t>(data[0] % 4);
        silent.program.programState.settings.soundEffects = static_cast<int16_t>((data[0] >> 2) & 1);
        silent.program.programState.settings.advanceMode = static_cast<int16_t>((data[0] >> 3) & 1);
    }
    ReadingWindow form(silent.program);
    form.load();

    ScenarioFile scenario;
    scenario.open(file.fileName());
    int lines = 0;
    while (!scenario.atEnd() && ++lines < 200) {
        const QString line = scenario.readLine();
        try {
            form.engine().executeLine(ScenarioCommand::parse(line));
        } catch (const RuntimeError &) {
            // The defined outcome of a bad line.
        }
    }
    scenario.close();
    form.unload();
    return 0;
}
