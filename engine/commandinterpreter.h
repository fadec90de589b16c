#pragma once

#include "engine/readerfrontend.h"
#include "media/soundplayer.h"
#include "settings/programstate.h"

class ScenarioCommand;
class Typewriter;

// What each command of the story does: which part of the front end it goes
// to, whether it stops the reading and what the reading then waits for. The
// reading around it keeps the timers, the sounds and the dialogs.
class CommandInterpreter {
public:
    // What a command asks of the reading that carries it out.
    class Reading {
    public:
        virtual ~Reading() = default;
        // A timed pause stops the reading until it ends.
        virtual void waitFor(int milliseconds) = 0;
        // A waiting message stops the reading until the reader goes on
        // (or the automatic advance does).
        virtual void waitForReader() = 0;
        virtual void playSound(const ScenarioCommand &command, SoundMode mode) = 0;
        // Types a message, and tells of it.
        virtual void typeMessage(const ScenarioCommand &command) = 0;
        virtual void askHeroName() = 0;
        virtual void yieldToEvents() = 0;
    };

    CommandInterpreter(StageScreen &stage, MessageScreen &messages, Typewriter &typewriter,
        const ReaderSettings &settings, Reading &reading);

    // Carries out one line; true means stop reading. Faults propagate.
    bool carryOut(const ScenarioCommand &command);

private:
    StageScreen &m_stage;
    MessageScreen &m_messages;
    Typewriter &m_typewriter;
    const ReaderSettings &m_settings;
    Reading &m_reading;
};
