#pragma once

#include "engine/readingengine.h"
#include "forms/formwindow.h"
#include "program/program.h"

#include <memory>

class MessageAnnouncer;
class MessageWindow;
class ReaderDialogs;
class ReadingDialogs;
class ReadingComforts;
class SelfVoicing;
class QPushButton;
class Stage;
class SurfaceView;
class ZoomHost;

// The reading window: the stage, the message area under it and its marks.
// It shows what its reading engine reads and gives the engine the reader's
// keys and clicks.
class ReadingWindow : public FormWindow {
    Q_OBJECT
public:
    // The client area at a factor of 1, the largest of the program's windows.
    static constexpr QSize kClientSize { 605, 521 };

    // dialogs, if given, answers the reading's questions instead of the
    // window's own dialogs (a tool that answers them itself).
    explicit ReadingWindow(Program &program, QWidget *parent = nullptr, ReaderDialogs *dialogs = nullptr);
    ~ReadingWindow() override;

    ReadingEngine &engine() { return *m_engine; }
    ReadingEngine::State state() const { return m_engine->state(); }
    Stage &stage() { return *m_stage; }
    MessageWindow &messageWindow() { return *m_messageWindow; }
    SurfaceView &stageView() { return *m_stageView; }
    // Every control of the window lies on its content, which the zoom host
    // shows enlarged, in the window or full screen: a control made on the
    // window itself would be left out.
    QWidget &content() { return *m_content; }
    ZoomHost &zoomHost() { return *m_zoomHost; }
    ReadingComforts &comforts() { return *m_comforts; }
    MessageAnnouncer &announcer() { return *m_announcer; }
    SelfVoicing &selfVoicing() { return *m_selfVoicing; }
    // The window's own dialogs (a tool may have given the engine others).
    ReadingDialogs &dialogs() { return *m_dialogs; }

    // The stage click: the reader settings dialog, then the automatic delay afresh.
    void stageClicked();

    // Every key of the window is decided here, once a press.
    bool windowKeyPress(QKeyEvent &event) override;
    void windowKeyRelease(QKeyEvent &event) override;
    void keyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

protected:
    void formLoad() override;
    void formUnload() override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();

    Program &m_program;
    QWidget *m_content { nullptr };
    ZoomHost *m_zoomHost { nullptr };
    SurfaceView *m_stageView { nullptr };
    // A button nobody sees that advances the reading when pressed.
    QPushButton *m_hiddenAdvanceButton { nullptr };
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<MessageWindow> m_messageWindow;
    // Observers of the engine, so they outlive it.
    std::unique_ptr<MessageAnnouncer> m_announcer;
    std::unique_ptr<SelfVoicing> m_selfVoicing;
    std::unique_ptr<ReadingDialogs> m_dialogs;
    std::unique_ptr<ReadingEngine> m_engine;
    // Ends before the engine it watches.
    std::unique_ptr<ReadingComforts> m_comforts;
};
