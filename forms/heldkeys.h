#pragma once

#include <QHash>
#include <QSet>

class QKeyEvent;

// Tells a key that was already held down when a window opened from one
// pressed in it. A key held over a step of the reading goes on repeating
// into the dialog that step opens; the repeats must neither press the
// dialog's button nor type into it. Once the key has been pressed afresh in
// the window, its repeats are the reader's own (a held Backspace, a held
// arrow) and pass.
class HeldKeys {
public:
    // For each press the window gets: true when it only repeats a key held
    // since before the window opened, and is to be dropped.
    bool heldFromBefore(const QKeyEvent &press);
    // For each release the window gets.
    void released(const QKeyEvent &release);

private:
    QSet<int> m_pressedHere;
    // The time stamp of each key's last release seen here.
    QHash<int, quint64> m_releaseTimes;
};
