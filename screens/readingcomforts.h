#pragma once

#include "screens/goingback.h"
#include "screens/historypanel.h"
#include "screens/messagecopy.h"
#include "screens/resumefromlasttime.h"
#include "screens/skipwhileheld.h"

#include <functional>
#include <QString>

class MessageAnnouncer;
class MessageWindow;
class QLabel;
class QWidget;
class ReadingEngine;
class Stage;
struct Program;

// What the reading window offers beyond the story's own keys, on inputs the
// story leaves free, each feature a class of its own: the text history and
// going back in it (the wheel, Page Up, Up), skipping while Ctrl is held
// (what has been read; with Shift, everything), End to go on from where the
// reader stopped last time, the reader settings on F2, the message's text
// on the clipboard (Ctrl+C, or every message with the --clipboard option),
// and F5 for a live reading. This class makes them and routes the window's
// free keys to them. None of it changes how a story reads.
class ReadingComforts {
public:
    static constexpr int kSettingsKey = 113; // F2
    static constexpr int kResumeKey = 35; // End

    // The parts of the reading window that the features work on. Controls
    // are made on the content; the window is the one whose painting a
    // replay holds back.
    struct Parts {
        ReadingEngine &engine;
        Stage &stage;
        MessageWindow &messageWindow;
        MessageAnnouncer &announcer;
        QWidget &content;
        QWidget &window;
        // F2: the reader settings, as the click on the stage opens them.
        std::function<void()> openSettings;
        // The keys of a live reading (F5); true when the key was one.
        std::function<bool(int &keyCode)> liveKey;
    };

    ReadingComforts(Program &program, const Parts &parts);
    ~ReadingComforts();
    ReadingComforts(const ReadingComforts &) = delete;
    ReadingComforts &operator=(const ReadingComforts &) = delete;

    HistoryPanel &historyPanel() { return m_historyPanel; }
    GoingBack &goingBack() { return m_goingBack; }
    SkipWhileHeld &skipping() { return m_skipping; }
    ResumeFromLastTime &resume() { return m_resume; }

    // For a reading that nobody reads back, such as a storyboard of a long
    // story: the history records nothing from now on and no checkpoints are
    // taken, and its memory stays the same however long the story.
    void keepNoHistory();

    // A key that the window's key preview saw while a message waits; true
    // when it was one of these and has been taken (keyCode is then 0).
    bool keyDown(int &keyCode, Qt::KeyboardModifiers shift);
    // Ctrl pressed or let go anywhere in the window, or the window no longer
    // active.
    void controlKey(bool held);
    // The wheel turned over the window; true when it was taken.
    bool wheelTurned(int delta);

    // A chapter taken up from the window as it is, not opened by the engine
    // (a live reading moved to another chapter): what the features keep of
    // a chapter's start is taken now.
    void chapterOpened(int chapter, const QString &file);

private:
    ReadingEngine &m_engine;
    std::function<void()> m_openSettings;
    std::function<bool(int &keyCode)> m_liveKey;
    // The marks are made first, so that the history panel lies above them.
    QLabel *m_skipMark { nullptr };
    QLabel *m_resumeHint { nullptr };
    HistoryPanel m_historyPanel;
    MessageCopy m_copy;
    GoingBack m_goingBack;
    SkipWhileHeld m_skipping;
    ResumeFromLastTime m_resume;
};
