#pragma once

#include "settings/programstate.h"

#include <cstdint>
#include <QString>

class SettingsStore;

// Says on standard error that a stored value was ignored for another: a
// hand edit or a damaged file, which the next write of the key replaces.
void reportIgnoredSetting(const QString &key, const QString &stored, int used);

// The new-game defaults, in memory only.
void resetSettings(ReaderSettings &settings);
// Reads the name and the four reader settings from the store.
void loadSettings(ReaderSettings &settings, const SettingsStore &store);
// Writes the name and the four reader settings, each key on its own.
void saveSettings(const ReaderSettings &settings, SettingsStore &store);

// The stored progress (Chapter_no, default 0) as a 16-bit number.
int16_t readProgress(const SettingsStore &store);
// The stored progress the chapter select's way: by way of a double, minus 1,
// rounded to the nearest 16-bit integer.
int16_t readLastUnlockedIndex(const SettingsStore &store);
void writeProgress(SettingsStore &store, int16_t chapter);
// Writes the hero's name under Chara_nm.
void writeHeroName(SettingsStore &store, const QString &name);
// The hero's name as the store keeps it (the reader's last answer to the
// name question), by the rules of a typed name; the default name when none.
QString readHeroName(const SettingsStore &store);

// The name kept for a typed text: the text as typed, its line breaks and
// tabs made spaces between words and dropped at the ends, its other control
// and format characters left out; or the default name when nothing but
// white space is left. Ordinary spaces, at the ends too, are kept.
QString heroNameFor(const QString &typed);
// Keeps a typed name as the hero's name, in memory and at once in the store,
// whatever becomes of the other settings later.
void acceptHeroName(ReaderSettings &settings, SettingsStore *store, const QString &typed);
