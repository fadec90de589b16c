/*
 * Turns each call into a line of text in calls and only then runs the matching hook, so a hook
 * that throws still leaves its call noted. The front end handed out leads back to this object,
 * which must outlive its use.
 */
#include "harness/recordingfrontend.h"

#include "story/scenariocommand.h"

ReaderFrontEnd RecordingFrontEnd::frontEnd()
{
    return { *this, *this, *this, [this] { calls << QStringLiteral("end reading"); } };
}

void RecordingFrontEnd::carryOut(const ScenarioCommand &command)
{
    calls << QStringLiteral("stage ") + command.line();
    if (whenStageCommand)
        whenStageCommand(command);
}

void RecordingFrontEnd::typeCharacter(char32_t character, QPoint cell)
{
    calls << QStringLiteral("type %1 %2,%3").arg(QString::fromUcs4(&character, 1)).arg(cell.x()).arg(cell.y());
}

void RecordingFrontEnd::askHeroName()
{
    calls << QStringLiteral("ask name");
    if (whenAskedName)
        whenAskedName();
}

void RecordingFrontEnd::openReaderSettings()
{
    calls << QStringLiteral("settings");
    if (whenSettingsOpened)
        whenSettingsOpened();
}
