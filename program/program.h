#pragma once

#include "engine/services.h"
#include "forms/modalrunner.h"
#include "settings/programstate.h"
#include "stage/transparentdrawing.h"

#include <functional>
#include <QString>

class ReadingWindow;

// What follows the story's files as the author saves them (--live) asks of
// each reading window; the live reading itself lives with the windows.
class LiveReading {
public:
    virtual ~LiveReading() = default;
    // The reading window that follows the files; one at a time.
    virtual void attach(ReadingWindow &window) = 0;
    virtual void detach(ReadingWindow &window) = 0;
    // A key the live reading takes (F5); true when taken, keyCode is then 0.
    virtual bool keyDown(int &keyCode) = 0;
};
class QWidget;

// How the windows open one another, replaceable in tests, which script the
// modal windows and note the message boxes.
struct DialogServices {
    ModalRunner *modal { nullptr };
    std::function<void(QWidget *parent, const QString &title, const QString &text)> messageBox;
};

// Everything a window of the program shares: the modules' state and the
// platform services. One lives for the whole run; tests make their own.
struct Program {
    // Whether the reader's own voice reads the messages aloud. The reader
    // turns it on and off in the reading window; it lasts for the session.
    enum class ReadAloud { Off, On };

    ProgramState programState;
    TransparentDrawing transparentDrawing;
    Services services;
    DialogServices dialogs;
    // The factor by which the reading window is enlarged on the desktop.
    int windowedZoom { 1 };
    // Every message goes to the clipboard as it appears (--clipboard), for
    // dictionary and speech programs that read it.
    bool messagesToClipboard { false };
    ReadAloud readAloud { ReadAloud::Off };
    // The story's files followed as they are saved (--live); null otherwise.
    LiveReading *live { nullptr };
};
