#pragma once

#include <functional>

class QCoreApplication;

// Ends the program through its event loops when the system asks it to end
// (SIGTERM at a logout or shutdown, SIGHUP when its terminal goes, SIGINT
// for Ctrl+C in it), rather than at once: every window is then destroyed
// in order, so that what a closing reading keeps (where the reader stopped)
// is written. A second such signal ends the program at once, as without
// this. endProgram runs in the event loop for the first signal and must end
// every loop, the modal ones included, whatever window is open.
void endOnSystemSignals(QCoreApplication &app, std::function<void()> endProgram);
