#pragma once

#include "platform/services.h"
#include "settings/programstate.h"
#include "stage/draweffect.h"

// Everything a window of the program shares: the modules' state and the
// platform services. One lives for the whole run; tests make their own.
struct Program {
    ProgramState programState;
    DrawEffect drawEffect;
    Services services;
    // The factor by which the reading window is enlarged on the desktop.
    int windowedZoom { 1 };
    // Every message goes to the clipboard as it appears (--clipboard), for
    // dictionary and speech programs that read it.
    bool messagesToClipboard { false };
};
