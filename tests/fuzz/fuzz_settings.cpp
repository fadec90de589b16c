// Settings file bytes through the reads of the store, then a write: the
// reads give numbers the program can use, and the write leaves a store
// that reads back what was written.
#include "fuzzsupport.h"
#include "settings/settingsroutines.h"
#include "settings/settingsstore.h"

#include <cstdint>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 1 << 16)
        return 0;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mirvane/mirvane.ini"));
    QDir().mkpath(folder.filePath(QStringLiteral("mirvane")));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }

    SettingsStore store(path);
    ReaderSettings settings;
    loadSettings(settings, store);
    if (settings.typingSpeed < 0 || settings.typingSpeed > 3 || settings.advanceMode < 0 || settings.advanceMode > 1
        || settings.autoAdvanceSeconds < 1 || settings.autoAdvanceSeconds > 10 || settings.soundEffects < 0
        || settings.soundEffects > 1)
        std::abort();
    (void)readProgress(store);
    try {
        (void)readLastUnlockedIndex(store);
    } catch (const RuntimeError &) {
        std::abort();
    }

    settings.heroName = QStringLiteral("名前, with \"quotes\" = ; # \\ ＠ ");
    saveSettings(settings, store);
    writeProgress(store, 3);

    SettingsStore reopened(path);
    ReaderSettings again;
    loadSettings(again, reopened);
    if (again.heroName != settings.heroName || again.typingSpeed != settings.typingSpeed
        || again.autoAdvanceSeconds != settings.autoAdvanceSeconds || readProgress(reopened) != 3)
        std::abort();
    return 0;
}
