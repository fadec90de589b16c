#pragma once

#include "engine/program.h"
#include "platform/formwindow.h"
#include "platform/oneshottimer.h"

#include <memory>
#include <QPointer>

class ClickableLabel;
class MessageWindow;
class QLabel;
class QPushButton;
class ScenarioFile;
class Stage;
class SurfaceView;

// ReadingWindow: the reading window. It runs the chapters: opens the scenario file
// of the current chapter, hands its lines to ExecuteLine until one says stop,
// and resumes on the reader's keys, a click on "▼" or its timers.
class ReadingWindow : public FormWindow {
    Q_OBJECT
public:
    // The reading window's conditions, one at a time.
    enum class State { Starting, Running, WaitingForReader, TimedWait, BetweenChapters, Finished, Closed };

    explicit ReadingWindow(Program &program, QWidget *parent = nullptr);
    ~ReadingWindow() override;

    // Carries out one scenario line; true means stop reading.
    bool ExecuteLine(const QString &line);
    void OpenChapter(int16_t chapter);
    void AdvanceScript();

    State state() const { return m_state; }

    OneShotTimer &tm_Start() { return m_tmStart; }
    OneShotTimer &tm_Next() { return m_tmNext; }
    OneShotTimer &tm_Auto() { return m_tmAuto; }
    OneShotTimer &tm_Wait() { return m_tmWait; }
    Stage &stage() { return *m_stage; }
    MessageWindow &messageWindow() { return *m_messageWindow; }
    SurfaceView &mainView() { return *m_main; }

    // The stage click: the reader settings dialog, then the automatic delay afresh.
    void stageClick();

    void keyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

protected:
    void formLoad() override;
    void formUnload() override;

private:
    // Thrown from a yield when the window was closed during it; unwinds the
    // interrupted advance back to the event routine that started it.
    struct Closed { };

    void buildLayout();
    void chapterEnd();
    void yieldToEvents();
    void askHeroName();
    void showChapterCaption();
    void playSound(const QString &line, SoundMode mode);
    void setAutoInterval();
    // Runs an event routine: reports a run-time error, and ends quietly when
    // the window was closed in the middle of the routine.
    template <typename Work> void eventRoutine(Work &&work);

    Program &m_program;
    ReaderSettings &m_settings;
    State m_state { State::Starting };

    OneShotTimer m_tmStart { this, 100 };
    OneShotTimer m_tmNext { this, 1000 };
    OneShotTimer m_tmAuto { this, 0 };
    OneShotTimer m_tmWait { this, 0 };

    SurfaceView *m_main { nullptr };
    QPushButton *m_command1 { nullptr };
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<MessageWindow> m_messageWindow;
    std::unique_ptr<ScenarioFile> m_scenario;
};
