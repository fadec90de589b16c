#pragma once

class QMessageBox;

// Enlarges a message box, which lays itself out by its text: its font, its
// icon and its buttons by the factor, and its text kept as wide, factor for
// factor, as the box gives it at 1, so that it wraps into the same lines.
// Called before the box is shown; nothing changes at a factor of 1. The
// box's parts are found by the names Qt 6 gives them.
void enlargeMessageBox(QMessageBox &box, int factor);
