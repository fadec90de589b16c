#pragma once

#include "forms/formwindow.h"
#include "program/program.h"

#include <array>
#include <QPixmap>

class PictureButton;

// The chapter select. It offers every chapter that the stored progress has
// unlocked for a replay in the reading window, and "BACK" to the title
// menu. It keeps no state of its own.
class ChapterSelect : public FormWindow {
    Q_OBJECT
public:
    explicit ChapterSelect(Program &program, QWidget *parent = nullptr);

    // Makes the buttons of the unlocked chapters visible; hides none.
    void showUnlockedChapters();

    // The chapter buttons: index 0 to 4 start chapters 1 to 5 (5 is the
    // epilogue).
    PictureButton &chapterButton(int index) { return *m_chapterButtons.at(static_cast<std::size_t>(index)); }
    // "BACK", which returns to the title menu.
    PictureButton &backButton() { return *m_backButton; }

    // Escape goes back, as "BACK" does.
    void keyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

protected:
    void formLoad() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chapterClicked(int index);
    void backClicked();

    Program &m_program;
    QPixmap m_background;
    std::array<PictureButton *, 5> m_chapterButtons {};
    PictureButton *m_backButton { nullptr };
};
