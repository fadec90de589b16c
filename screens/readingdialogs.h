#pragma once

#include "engine/readerfrontend.h"

#include <functional>

class FormWindow;
class MessageAnnouncer;
class ZoomHost;
struct Program;

// The dialogs the reading window opens over itself for its engine: the hero
// name question and the reader settings, each modal, at the window's zoom,
// and the screen reader's focus back on the reading afterwards.
class ReadingDialogs : public ReaderDialogs {
public:
    // messageWaits tells whether a message waits for the reader when the
    // settings close, which is what the screen reader is told of then.
    ReadingDialogs(Program &program, FormWindow &window, ZoomHost &zoomHost, MessageAnnouncer &announcer,
        std::function<bool()> messageWaits);

    void askHeroName() override;
    void openReaderSettings() override;

private:
    Program &m_program;
    FormWindow &m_window;
    ZoomHost &m_zoomHost;
    MessageAnnouncer &m_announcer;
    std::function<bool()> m_messageWaits;
};
