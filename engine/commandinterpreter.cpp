/*
 * Sends each command, by its kind, to the stage, the message screen, the typewriter or the reading
 * around it, and returns whether the reading must stop. Waiting is asked of the reading before the
 * return, so this class keeps no timer or progress of its own. It holds only references, and what
 * they refer to must outlive it.
 */
#include "engine/commandinterpreter.h"

#include "engine/typewriter.h"
#include "story/chapters.h"
#include "story/scenariocommand.h"

CommandInterpreter::CommandInterpreter(StageScreen &stage, MessageScreen &messages, Typewriter &typewriter,
    const ReaderSettings &settings, Reading &reading)
    : m_stage(stage)
    , m_messages(messages)
    , m_typewriter(typewriter)
    , m_settings(settings)
    , m_reading(reading)
{
}

bool CommandInterpreter::carryOut(const ScenarioCommand &command)
{
    using Kind = ScenarioCommand::Kind;
    switch (command.kind()) {
    case Kind::Pause:
        // A pause that does not stop the reading asks for no wait at all.
        if (!command.stopsReading())
            return false;
        m_reading.waitFor(command.pause().milliseconds);
        return true;
    case Kind::SoundAndWait:
        m_reading.playSound(command, SoundMode::Sync);
        return false;
    case Kind::Sound:
        m_reading.playSound(command, SoundMode::Async);
        return false;
    case Kind::Background:
    case Kind::EventPicture:
    case Kind::CharacterTable:
        m_stage.carryOut(command);
        return false;
    case Kind::Character:
        m_stage.carryOut(command);
        m_reading.yieldToEvents();
        return false;
    case Kind::WaitingMessage:
        m_reading.typeMessage(command);
        // Comes after the typing and before the wait, so the mark follows the complete message.
        m_messages.showNextMark(true);
        m_reading.waitForReader();
        return command.stopsReading();
    case Kind::Message:
        m_reading.typeMessage(command);
        return false;
    case Kind::ClearScreen:
        m_stage.carryOut(command);
        m_typewriter.clear();
        m_reading.yieldToEvents();
        return false;
    case Kind::AskHeroName:
        m_reading.askHeroName();
        return false;
    case Kind::ChapterCaption:
        // The number comes from the settings, not from the command, so currentChapter must be
        // right before this line is carried out.
        m_messages.showChapterCaption(chapters::caption(m_settings.currentChapter));
        m_reading.yieldToEvents();
        return false;
    case Kind::HideChapterCaption:
        m_messages.hideChapterCaption();
        return false;
    case Kind::Nothing:
        return false;
    }
    return false;
}
