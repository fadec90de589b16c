/*
 * Hands the name fixed at construction to acceptHeroName, with the program's own settings and
 * store, at each question.
 */
#include "harness/answeringdialogs.h"

#include "program/program.h"
#include "settings/settingsroutines.h"

AnsweringDialogs::AnsweringDialogs(Program &program, QString heroName)
    : m_program(program)
    , m_heroName(std::move(heroName))
{
}

void AnsweringDialogs::askHeroName()
{
    acceptHeroName(m_program.programState.settings, m_program.services.store, m_heroName);
}
