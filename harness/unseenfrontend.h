#pragma once

#include "engine/readerfrontend.h"
#include "forms/surface.h"
#include "harness/answeringdialogs.h"
#include "media/picturecache.h"
#include "stage/stage.h"

struct Program;

// A message area that shows nothing.
class NullMessageScreen : public MessageScreen {
public:
    void clearText() override { }
    void showBalloon(int) override { }
    void hideBalloon() override { }
    void showSpeaker(const QString &) override { }
    void typeCharacter(char32_t, QPoint) override { }
    void showNextMark(bool) override { }
    void showChapterCaption(const QString &) override { }
    void hideChapterCaption() override { }
    void showClosingPanel() override { }
};

// The front end of a reading that nobody sees: the stage's buffers with no
// window to show them, so that every picture is loaded and every character
// table lookup is made as the reader makes them; the name question answered
// with the default name, the settings dialog closed unchanged; nothing else
// shown. Nobody sees the frames, so the stage only loads: no frame is
// composed. A picture whose file has not changed since it loaded is taken
// from the cache; a file that fails is read again every time.
class UnseenFrontEnd {
public:
    explicit UnseenFrontEnd(Program &program);
    // Takes its pictures from a cache that outlives it, for readings of the
    // same story one after another.
    UnseenFrontEnd(Program &program, PictureCache &pictures);

    Stage &stage() { return m_stage; }
    // For the engine; the parts live as long as this object.
    ReaderFrontEnd frontEnd() { return { m_stage, m_messages, m_dialogs, {} }; }

private:
    PictureCache m_ownPictures;
    PictureCache &m_pictures;
    UnshownSurface m_frame;
    Stage m_stage;
    NullMessageScreen m_messages;
    AnsweringDialogs m_dialogs;
};
