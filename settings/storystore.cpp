#include "settings/storystore.h"

#include "settings/settingsstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

namespace {

QString folderHash(const QString &canonical)
{
    // A hash rather than the path itself: a path holds slashes and any
    // character at all, and may be longer than a file name can be.
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(16));
}

} // namespace

QString storeFilePathFor(const QString &storyFolder, const QString &programFolder)
{
    const QString story = canonicalFolder(storyFolder);
    if (story == canonicalFolder(programFolder))
        return SettingsStore::defaultFilePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mirvane/stories/")
        + folderHash(story) + QStringLiteral(".ini");
}

QString liveChannelNameFor(const QString &storyFolder)
{
    return QStringLiteral("veldrana-live-") + folderHash(canonicalFolder(storyFolder));
}
