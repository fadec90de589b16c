#pragma once

#include "forms/formwindow.h"
#include "forms/heldkeys.h"
#include "program/program.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The hero name dialog, a borderless strip over the message area in which
// the reader types the hero's name. The caller fills the prompt and the text
// box and places it; OK stores the name and is the only way out.
class HeroNameDialog : public FormWindow {
    Q_OBJECT
public:
    explicit HeroNameDialog(Program &program, QWidget *parent = nullptr);

    QLabel &promptLabel() const { return *m_promptLabel; }
    QLineEdit &nameEdit() const { return *m_nameEdit; }
    QPushButton &okButton() const { return *m_okButton; }

    // Places the strip 1600 twips right of and 6500 twips below the outer
    // frame of the reading window, whose top-left corner is given in pixels.
    void placeOver(const QPoint &readingWindowFrameTopLeft);

    // What OK does, also on Enter in the text box: stores the name and closes.
    void okClicked();

    // A key held down since before the strip opened neither answers nor
    // types: only a key pressed here does.
    bool windowKeyPress(QKeyEvent &event) override;
    void windowKeyRelease(QKeyEvent &event) override;

protected:
    void formLoad() override;
    bool queryUnload() override;

private:
    void buildLayout();

    Program &m_program;
    QLabel *m_promptLabel { nullptr };
    QLineEdit *m_nameEdit { nullptr };
    QPushButton *m_okButton { nullptr };
    HeldKeys m_heldKeys;
};
