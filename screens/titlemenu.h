#pragma once

#include "engine/program.h"
#include "platform/formwindow.h"

#include <QPixmap>
#include <QString>

class HoverButton;

// TitleMenu: the title menu, the window the program opens and its main window. Its
// five picture buttons start a new game, open the chapter select, show the
// version box, end the program and open the character profile.
class TitleMenu : public FormWindow {
    Q_OBJECT
public:
    explicit TitleMenu(Program &program, QWidget *parent = nullptr);
    ~TitleMenu() override;

    // Hides the hover image of every button, in the order of the buttons.
    void HideHoverImages();

    HoverButton &pic_new() { return *m_picNew; }
    HoverButton &pic_load() { return *m_picLoad; }
    HoverButton &pic_end() { return *m_picEnd; }
    HoverButton &pic_info() { return *m_picInfo; }
    HoverButton &pic_aboutnn() { return *m_picAboutnn; }

protected:
    void formLoad() override;
    // The window has no close box, but the window manager can still ask it
    // to close (Alt+F4); that is taken as the End button.
    bool queryUnload() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HoverButton *addButton(const char *name, const QRect &geometry, const char *pictureStem);
    void newGameClick();
    void chapterSelectClick();
    void versionClick();
    void endClick();
    void profileClick();
    // Shows the chapter-select and profile entries that CurrentChapter unlocks.
    void revealUnlockedEntries();

    Program &m_program;
    QPixmap m_background;
    HoverButton *m_picNew { nullptr };
    HoverButton *m_picLoad { nullptr };
    HoverButton *m_picEnd { nullptr };
    HoverButton *m_picInfo { nullptr };
    HoverButton *m_picAboutnn { nullptr };
};

// The version box's text: "Veldrana Ver." with the major number, a dot, and
// the minor and revision numbers written side by side (1.0.1 gives "1.01").
QString versionBoxText(int major, int minor, int revision);
