#include "settings/settingsroutines.h"

#include "os/reporttext.h"
#include "settings/settingsstore.h"
#include "story/int16.h"
#include "story/messagetext.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The new-game values, which are also what a missing key reads as.
constexpr int16_t kDefaultSpeed = 1;
constexpr int16_t kDefaultType = 0;
constexpr int16_t kDefaultTimer = 3;
constexpr int16_t kDefaultSound = 1;
constexpr int16_t kDefaultProgress = 0;

// A stored text that is no 16-bit number, or a number the program never
// writes for this key, can only come from a hand edit or a damaged file.
// Stopping the program at every start for it would lock the reader out, so
// it is read as the key's default instead; the next write of the key
// replaces it.
int16_t readSetting(
    const SettingsStore &store, const QString &key, int16_t defaultValue, int16_t lowest, int16_t highest)
{
    const QString text = store.read(key, QString::number(defaultValue));
    if (int16::isNumber(text)) {
        const int16_t value = int16::fromText(text);
        if (value >= lowest && value <= highest)
            return value;
    }
    reportIgnoredSetting(key, text, defaultValue);
    return defaultValue;
}

// The progress keeps any number it holds: the screens that read it already
// cope with one outside 0 to 5. Only a text that is no 16-bit number at all
// is read as "nothing played yet".
std::optional<int16_t> storedProgress(const SettingsStore &store, QString &text)
{
    text = store.read(settingskeys::kChapterNo, QString::number(kDefaultProgress));
    if (int16::isNumber(text))
        return int16::fromText(text);
    return std::nullopt;
}

} // namespace

void reportIgnoredSetting(const QString &key, const QString &stored, int used)
{
    printReport(stderr,
        QStringLiteral("veldrana: ignoring stored %1 \"%2\": using %3\n").arg(key, stored, QString::number(used)));
    std::fflush(stderr);
}

void resetSettings(ReaderSettings &settings)
{
    settings.replaying = 0;
    settings.currentChapter = 0;
    settings.heroName = kDefaultHeroName;
    settings.advanceMode = kDefaultType;
    settings.typingSpeed = kDefaultSpeed;
    settings.autoAdvanceSeconds = kDefaultTimer;
    settings.soundEffects = kDefaultSound;
}

void loadSettings(ReaderSettings &settings, const SettingsStore &store)
{
    settings.heroName = readHeroName(store);
    settings.typingSpeed = readSetting(store, settingskeys::kMessageSpeed, kDefaultSpeed, 0, 3);
    settings.advanceMode = readSetting(store, settingskeys::kMessageType, kDefaultType, 0, 1);
    settings.autoAdvanceSeconds = readSetting(store, settingskeys::kMessageTimer, kDefaultTimer, 1, 10);
    settings.soundEffects = readSetting(store, settingskeys::kSoundUse, kDefaultSound, 0, 1);
}

// Each key is its own write, in this order; a failed one has been reported
// by the store, and the rest are still worth trying.
void saveSettings(const ReaderSettings &settings, SettingsStore &store)
{
    store.write(settingskeys::kCharaName, settings.heroName);
    store.write(settingskeys::kMessageSpeed, QString::number(settings.typingSpeed));
    store.write(settingskeys::kMessageType, QString::number(settings.advanceMode));
    store.write(settingskeys::kMessageTimer, QString::number(settings.autoAdvanceSeconds));
    store.write(settingskeys::kSoundUse, QString::number(settings.soundEffects));
}

int16_t readProgress(const SettingsStore &store)
{
    QString text;
    if (const auto progress = storedProgress(store, text))
        return *progress;
    reportIgnoredSetting(settingskeys::kChapterNo, text, kDefaultProgress);
    return kDefaultProgress;
}

int16_t readLastUnlockedIndex(const SettingsStore &store)
{
    QString text;
    const auto progress = storedProgress(store, text);
    // The lowest 16-bit progress has no 16-bit last index; rather than stop
    // the chapter select for it, it is treated like any other unusable text.
    if (progress && *progress > INT16_MIN)
        return int16::fromDouble(static_cast<double>(*progress) - 1.0);
    reportIgnoredSetting(settingskeys::kChapterNo, text, kDefaultProgress);
    return int16::fromDouble(static_cast<double>(kDefaultProgress) - 1.0);
}

void writeProgress(SettingsStore &store, int16_t chapter)
{
    store.write(settingskeys::kChapterNo, QString::number(chapter));
}

void writeHeroName(SettingsStore &store, const QString &name)
{
    store.write(settingskeys::kCharaName, name);
}

QString readHeroName(const SettingsStore &store)
{
    // A name edited by hand in the store keeps to the rules of a typed one.
    return heroNameFor(store.read(settingskeys::kCharaName, kDefaultHeroName));
}

QString heroNameFor(const QString &typed)
{
    // A name is one line of visible text, put into labels and message cells
    // alike. A pasted text may bring line breaks and tabs: each run of them
    // becomes one space, which keeps apart the words they kept apart, and
    // at either end, where they only trail a copied line, they go. Other
    // control and format characters (a NUL, an escape, a zero-width space,
    // a direction override, half a surrogate pair) show nothing of their
    // own or reorder the text round them, and go wherever they stand.
    QString name;
    name.reserve(typed.size());
    bool brokenOff = false;
    bool blank = true;
    // A lone half of a surrogate pair comes as itself, and goes.
    message::forEachCell(typed, [&](char32_t character) {
        const QChar::Category category = QChar::category(character);
        if (QChar::isSpace(character) && category != QChar::Separator_Space) {
            brokenOff = true;
            return;
        }
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate)
            return;
        if (std::exchange(brokenOff, false) && !name.isEmpty())
            name += u' ';
        name += QString::fromUcs4(&character, 1);
        blank = blank && QChar::isSpace(character);
    });
    // A name of white space alone, of whatever kind, would leave the hero
    // without a visible name.
    return blank ? kDefaultHeroName : name;
}

void acceptHeroName(ReaderSettings &settings, SettingsStore *store, const QString &typed)
{
    settings.heroName = heroNameFor(typed);
    if (store)
        writeHeroName(*store, settings.heroName);
}
