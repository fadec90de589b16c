#pragma once

#include "forms/formwindow.h"
#include "forms/heldkeys.h"
#include "program/program.h"

#include <array>
#include <QPixmap>

class ArrowScrollBar;
class PictureButton;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QWidget;

// The reader settings dialog. It shows the typing speed, the advance
// mode with its delay and the sound switch of ReaderSettings, demonstrates a
// typing speed in its help box and explains the other choices there when the
// mouse passes over them. OK stores the choice and is the only way out.
class ReaderSettingsDialog : public FormWindow {
    Q_OBJECT
public:
    explicit ReaderSettingsDialog(Program &program, QWidget *parent = nullptr);

    // The speed options are indexed by the value of
    // ReaderSettings::typingSpeed they stand for (0 fast, 1 normal, 2 slow,
    // 3 fastest), not by their place on the screen. The advance-mode options
    // are 0 manual and 1 auto, the sound options 0 on and 1 off.
    QRadioButton &speedOption(int index) const { return *m_speedOptions.at(index); }
    QRadioButton &advanceModeOption(int index) const { return *m_advanceModeOptions.at(index); }
    QRadioButton &soundOption(int index) const { return *m_soundOptions.at(index); }
    // The delay of the auto mode in seconds, and the arrows that change it.
    QLabel &delayLabel() const { return *m_delayLabel; }
    ArrowScrollBar &delayScrollBar() const { return *m_delayScrollBar; }
    // The box under the options that shows the typing demo and the help texts.
    QLabel &helpBox() const { return *m_helpBox; }
    PictureButton &okButton() const { return *m_okButton; }

    // The help box's caption exactly as set, with its "\r\n" line breaks
    // (the label itself shows them as line breaks).
    const QString &helpCaption() const { return m_helpCaption; }

    // Whether the typing demo of a speed option is running.
    bool isDemoRunning() const { return m_demoRunning; }

    // What a click on a speed option and on OK do, callable directly.
    void speedOptionClicked(int index);
    void okClicked();

    // Enter presses OK, wherever the focus is: OK is the one way out.
    void keyDown(int &keyCode, Qt::KeyboardModifiers shift) override;
    // A key held down since before the dialog opened changes nothing and
    // does not press OK: only a key pressed here does.
    bool windowKeyPress(QKeyEvent &event) override;
    void windowKeyRelease(QKeyEvent &event) override;

    static const QString kDemoText;
    // Shown beside the sound heading when no sound can be heard.
    static const QString kSoundUnavailableText;
    static const QString kWholeText;

protected:
    void formLoad() override;
    bool queryUnload() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QRadioButton *makeOption(QWidget *container, const QString &name, const QString &caption, const QRect &geometry);
    void setHelpCaption(const QString &caption);

    Program &m_program;
    ReaderSettings &m_settings;
    QPixmap m_ground;

    std::array<QRadioButton *, 4> m_speedOptions {};
    std::array<QRadioButton *, 2> m_advanceModeOptions {};
    std::array<QRadioButton *, 2> m_soundOptions {};
    QButtonGroup *m_speedGroup { nullptr };
    QButtonGroup *m_advanceModeGroup { nullptr };
    QButtonGroup *m_soundGroup { nullptr };
    QWidget *m_soundFrame { nullptr };
    QWidget *m_advanceModeFrame { nullptr };
    QLabel *m_delayLabel { nullptr };
    ArrowScrollBar *m_delayScrollBar { nullptr };
    QLabel *m_helpBox { nullptr };
    PictureButton *m_okButton { nullptr };
    QString m_helpCaption;
    HeldKeys m_heldKeys;

    // Set while the typing demo runs, so that a second click on a speed
    // option cannot start a demo inside the first.
    bool m_demoRunning { false };
};
