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

QString storeFilePathFor(const QString &storyFolder, const QString &programFolder)
{
    const QString story = canonicalFolder(storyFolder);
    if (story == canonicalFolder(programFolder))
        return SettingsStore::defaultFilePath();
    // A hash rather than the path itself: a path holds slashes and any
    // character at all, and may be longer than a file name can be.
    const QByteArray digest = QCryptographicHash::hash(story.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mirvane/stories/")
        + QString::fromLatin1(digest.left(16)) + QStringLiteral(".ini");
}
