#pragma once

#include <array>
#include <cstdint>
#include <QString>

// The program-wide reader state.
struct ReaderSettings {
    int16_t currentChapter { 0 }; // 0 prologue, 1 to 4 chapters, 5 epilogue
    QString heroName; // put in for every "＠" of a message
    int16_t typingSpeed { 0 }; // 0 fast, 1 normal, 2 slow, 3 whole lines at once
    int16_t advanceMode { 0 }; // 0 manual, 1 automatic advance
    int16_t autoAdvanceSeconds { 0 }; // automatic delay in seconds, 1 to 10
    int16_t soundEffects { 0 }; // 1 on, 0 off
    int16_t replaying { 0 }; // 1 when started from the chapter select
};

// The program state: the state shared by every window for the whole run.
struct ProgramState {
    ReaderSettings settings;
    // The stage's character table: slot i goes with the buffer characterBuffer(i).
    std::array<int16_t, 21> characterIds {};
    int16_t lastCharacterSlot { 0 }; // the last slot of the last list; -1 after an empty one
};

inline const QString kDefaultHeroName = QStringLiteral("ルシファー");
