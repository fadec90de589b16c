#pragma once

class QApplication;

// The second press of a double-click counts only in the window that took
// the first. A click that closes or opens a window (New, a chapter, a
// dialog's OK) would otherwise have its second half land on whatever the
// next window shows under the pointer: the stage, which opens the reader
// settings, or a button, which is pressed. A double-click within one window
// is two presses, as before.
namespace doubleclicks {

void keepInTheirWindow(QApplication &application);

} // namespace doubleclicks
