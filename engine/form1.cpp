#include "engine/form1.h"

#include "platform/scenariofile.h"
#include "stage/messagewindow.h"
#include "stage/stage.h"

// Placeholder while the reading window is being written.
Form1::Form1(Program &program, QWidget *parent)
    : FormWindow(parent)
    , m_program(program)
    , m_settings(program.module1.settings)
{
}

Form1::~Form1() = default;

bool Form1::ExecuteLine(const QString &) { return false; }
void Form1::OpenChapter(int16_t) { }
void Form1::AdvanceScript() { }
void Form1::stageClick() { }
void Form1::keyDown(int &, Qt::KeyboardModifiers) { }
void Form1::formLoad() { }
void Form1::formUnload() { }
