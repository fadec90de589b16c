#pragma once

#include "forms/formwindow.h"
#include "program/program.h"

#include <QPixmap>
#include <QString>

class HoverButton;

// The title menu, the window the program opens and its main window. Its
// five picture buttons start a new game, open the chapter select, show the
// version box, end the program and open the character profile.
class TitleMenu : public FormWindow {
    Q_OBJECT
public:
    explicit TitleMenu(Program &program, QWidget *parent = nullptr);
    ~TitleMenu() override;

    // Hides the hover image of every button, in the order of the buttons.
    void hideHoverImages();

    HoverButton &newGameButton() { return *m_newGameButton; }
    HoverButton &chapterSelectButton() { return *m_chapterSelectButton; }
    HoverButton &endButton() { return *m_endButton; }
    HoverButton &versionButton() { return *m_versionButton; }
    HoverButton &profileButton() { return *m_profileButton; }

protected:
    void formLoad() override;
    // The window has no close box, but the window manager can still ask it
    // to close (Alt+F4); that is taken as the End button.
    bool queryUnload() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HoverButton *addButton(const char *name, const QRect &geometry, const char *pictureStem);
    void newGameClicked();
    void chapterSelectClicked();
    void versionClicked();
    void endClicked();
    void profileClicked();
    // Shows the chapter-select and profile entries that the progress in
    // ReaderSettings::currentChapter unlocks.
    void revealUnlockedEntries();

    Program &m_program;
    QPixmap m_background;
    HoverButton *m_newGameButton { nullptr };
    HoverButton *m_chapterSelectButton { nullptr };
    HoverButton *m_endButton { nullptr };
    HoverButton *m_versionButton { nullptr };
    HoverButton *m_profileButton { nullptr };
};

// The version box's text: "Veldrana Ver." with the major number, a dot, and
// the minor and revision numbers written side by side (1.0.1 gives "1.01").
QString versionBoxText(int major, int minor, int revision);
