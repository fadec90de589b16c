#pragma once

#include "engine/program.h"
#include "platform/formwindow.h"

#include <array>
#include <QPixmap>

class QLabel;
class QPushButton;

// ProfileWindow: the character profile window, a fixed page about the hero with a
// close button. It holds no state and does nothing but close.
class ProfileWindow : public FormWindow {
    Q_OBJECT
public:
    explicit ProfileWindow(Program &program, QWidget *parent = nullptr);

    // Label1(8) does not exist; asking for it gives nullptr.
    QLabel *Label1(int element) const;
    QPushButton &Command1() { return *m_command1; }

protected:
    void formLoad() override;
    void paintEvent(QPaintEvent *event) override;

private:
    Program &m_program;
    QPixmap m_background;
    std::array<QLabel *, 22> m_label1 {};
    QPushButton *m_command1 { nullptr };
};
