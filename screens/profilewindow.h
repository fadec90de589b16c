#pragma once

#include "forms/formwindow.h"
#include "program/program.h"

#include <array>
#include <QPixmap>

class QLabel;
class QPushButton;

// The character profile window, a fixed page about the hero with a
// close button. It holds no state and does nothing but close.
class ProfileWindow : public FormWindow {
    Q_OBJECT
public:
    explicit ProfileWindow(Program &program, QWidget *parent = nullptr);

    // The label of one line of the page, by its element number in the
    // profile text (0 to 21). Element 8 has no label; asking for it, or for
    // a number outside the page, gives nullptr.
    QLabel *profileLabel(int element) const;
    QPushButton &closeButton() { return *m_closeButton; }

    // Escape closes the page, as CLOSE does.
    void keyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

protected:
    void formLoad() override;
    void paintEvent(QPaintEvent *event) override;

private:
    Program &m_program;
    QPixmap m_background;
    std::array<QLabel *, 22> m_profileLabels {};
    QPushButton *m_closeButton { nullptr };
};
