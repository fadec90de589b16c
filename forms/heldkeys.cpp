#include "forms/heldkeys.h"

#include <QKeyEvent>

bool HeldKeys::heldFromBefore(const QKeyEvent &press)
{
    const int key = press.key();
    if (m_pressedHere.contains(key))
        return false;
    // X repeats a held key as a release and a press with one time stamp.
    // Qt's own repeat flag is a guess from whether the press already waits
    // behind the release: a repeat whose press comes a moment late looks
    // fresh, and a real release with a quick fresh press looks like a
    // repeat. Once a release of the key has been seen, the time stamps
    // tell; before that, only the flag can (where a window system repeats
    // a key with presses alone).
    const auto release = m_releaseTimes.constFind(key);
    const bool repeat = release != m_releaseTimes.constEnd() ? press.timestamp() == *release : press.isAutoRepeat();
    if (!repeat)
        m_pressedHere.insert(key);
    return repeat;
}

void HeldKeys::released(const QKeyEvent &release)
{
    m_releaseTimes.insert(release.key(), release.timestamp());
}
