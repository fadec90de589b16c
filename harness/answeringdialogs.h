#pragma once

#include "engine/readerfrontend.h"
#include "settings/programstate.h"

#include <QString>

struct Program;

// The questions of a reading that nobody sits in front of, answered at once:
// the name question with the given name, stored as a reader who types it and
// presses OK stores it; the reader settings closed unchanged.
class AnsweringDialogs : public ReaderDialogs {
public:
    explicit AnsweringDialogs(Program &program, QString heroName = kDefaultHeroName);

    void askHeroName() override;
    void openReaderSettings() override { }

private:
    Program &m_program;
    QString m_heroName;
};
