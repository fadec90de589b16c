#pragma once

#include "engine/program.h"

#include <functional>
#include <QPoint>
#include <QRect>
#include <QString>

class ClickableLabel;
class QLabel;
class QWidget;
class SurfaceView;

// The message area of the reading window and the two marks on the stage:
// the speaker's name, the text surface the typewriter writes into, "▼",
// the closing panel, the balloon and the chapter caption.
class MessageWindow {
public:
    // Lays the controls out on form (the client area) and on the stage view.
    MessageWindow(Program &program, QWidget &form, SurfaceView &stage);

    // Types one message out: balloon slot, speaker and lines, with every
    // "＠" replaced by the hero's name. Returns when it is all on screen.
    // yield lets pending window messages run (and may end the caller's
    // advance by throwing when the window was closed meanwhile).
    void ShowMessage(const QString &text, const std::function<void()> &yield);

    // Empties the speaker's name and clears the text surface; the screen
    // shows both the next time window messages run.
    void clearText();

    QLabel &msg0() { return *m_msg0; }
    SurfaceView &msg1() { return *m_msg1; }
    ClickableLabel &lbl_Next() { return *m_lblNext; }
    ClickableLabel &lbl_Chapter() { return *m_lblChapter; }
    ClickableLabel &huki() { return *m_huki; }
    QWidget &pic_end() { return *m_picEnd; }

    // The cell and line pitch of the typewriter and its clipping edges.
    static constexpr int kCellWidth = 16;
    static constexpr int kLineHeight = 18;
    static constexpr int kClipRight = 561;
    static constexpr int kClipBottom = 81;

private:
    // Draws one character into the text surface; returns the area of the
    // surface that the drawing may have changed.
    QRect drawCharacter(const QString &character, int x, int y);

    Program &m_program;
    QPoint m_stageOrigin; // where the frame starts inside the stage's border
    QLabel *m_label2 { nullptr };
    QLabel *m_msg0 { nullptr };
    SurfaceView *m_msg1 { nullptr };
    ClickableLabel *m_lblNext { nullptr };
    QWidget *m_picEnd { nullptr };
    ClickableLabel *m_huki { nullptr };
    ClickableLabel *m_lblChapter { nullptr };
};
