#pragma once

#include "engine/program.h"
#include "platform/formwindow.h"

#include <array>
#include <cstdint>
#include <QPixmap>

class ArrowScrollBar;
class PictureButton;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QWidget;

// ReaderSettingsDialog: the reader settings dialog. It shows the typing speed, the advance
// mode with its delay and the sound switch of ReaderSettings, demonstrates a
// typing speed in its help box and explains the other choices there when the
// mouse passes over them. OK stores the choice and is the only way out.
class ReaderSettingsDialog : public FormWindow {
    Q_OBJECT
public:
    explicit ReaderSettingsDialog(Program &program, QWidget *parent = nullptr);

    // The controls by their design names. Option1 is indexed by the value of
    // MessageSpeed, not by its place on the screen.
    QRadioButton &Option1(int index) const { return *m_option1.at(index); }
    QRadioButton &Option2(int index) const { return *m_option2.at(index); }
    QRadioButton &Option3(int index) const { return *m_option3.at(index); }
    QLabel &lbl_Interval() const { return *m_lblInterval; }
    ArrowScrollBar &VScroll1() const { return *m_vScroll1; }
    QLabel &Label4() const { return *m_label4; }
    PictureButton &Command1() const { return *m_command1; }

    // The help box's caption exactly as set, with its "\r\n" line breaks
    // (the label itself shows them as line breaks).
    const QString &label4Caption() const { return m_label4Caption; }

    // 1 while the typing demo runs.
    int16_t DemoBusy() const { return m_demoBusy; }

    // The event routines of the design, callable directly.
    void Option1_Click(int index);
    void Command1_Click();

    static const QString kDemoText;
    static const QString kWholeText;

protected:
    void formLoad() override;
    bool queryUnload() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QRadioButton *makeOption(QWidget *container, const QString &name, const QString &caption, const QRect &geometry);
    void setLabel4(const QString &caption);

    Program &m_program;
    ReaderSettings &m_settings;
    QPixmap m_ground;

    std::array<QRadioButton *, 4> m_option1 {};
    std::array<QRadioButton *, 2> m_option2 {};
    std::array<QRadioButton *, 2> m_option3 {};
    QButtonGroup *m_speedGroup { nullptr };
    QButtonGroup *m_modeGroup { nullptr };
    QButtonGroup *m_soundGroup { nullptr };
    QWidget *m_frame1 { nullptr };
    QWidget *m_frame2 { nullptr };
    QLabel *m_lblInterval { nullptr };
    ArrowScrollBar *m_vScroll1 { nullptr };
    QLabel *m_label4 { nullptr };
    PictureButton *m_command1 { nullptr };
    QString m_label4Caption;

    // DemoBusy of the design: 1 while the typing demo runs, so that a second
    // click on a speed option cannot start a demo inside the first.
    int16_t m_demoBusy { 0 };
};
