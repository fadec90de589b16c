#include "harness/unseenfrontend.h"

#include "program/program.h"
#include "settings/settingsroutines.h"

UnseenFrontEnd::UnseenFrontEnd(Program &program)
    : m_program(program)
    , m_frame(QSize(Stage::kWidth, Stage::kHeight), Qt::black)
    , m_stage(program.programState, program.transparentDrawing, program.services.storyFolder, m_frame,
          Stage::Drawing::LoadOnly, [this](const QString &path) { return m_pictures.load(path); })
{
}

void UnseenFrontEnd::playSound(const QString &path, SoundMode mode)
{
    m_program.services.sound->play(path, mode);
}

void UnseenFrontEnd::askHeroName()
{
    acceptHeroName(m_program.programState.settings, m_program.services.store, kDefaultHeroName);
}
