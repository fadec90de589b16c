#pragma once

#include <cstddef>
#include <QString>
#include <QStringList>
#include <vector>

// What a stop of a reading is recognised by from one version of a story to
// the next: where in the story it stands and what it says, not its line
// number, which an inserted line shifts.
struct StopText {
    int chapter { 0 };
    QString kind; // as stopKindName gives it
    QString speaker;
    QStringList lines; // as shown, with the hero's name put in

    QString identity() const;
    bool operator==(const StopText &) const = default;
};

// How one stop of the old reading and one of the new belong together.
struct StopPair {
    enum class Kind {
        Same, // the same identity
        Changed, // its text changed, the rest alike
        Added, // only in the new reading
        Removed, // only in the old reading
    };
    Kind kind { Kind::Same };
    size_t before { 0 }; // into the old stops; not for Added
    size_t after { 0 }; // into the new stops; not for Removed
};

// Matches the stops of two readings by their identity in reading order (a
// longest common subsequence, so that one inserted stop does not make every
// later one look changed), then pairs the stops left over between two
// matches, when at least half alike, as changed text, the rest as added or
// removed. The pairs come in reading order.
std::vector<StopPair> pairStops(const std::vector<StopText> &before, const std::vector<StopText> &after);
