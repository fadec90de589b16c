#include "story/storypath.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Resolution {
    QString path;
    bool caseFolded { false };
};

QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The entry of folder whose name equals name ignoring case. When several do
// (only possible on a file system that tells case apart), the first in
// plain code-unit order is taken, so that the same folder always gives the
// same file rather than whatever order the system lists it in.
QString caseFoldedEntry(const QString &folder, const QString &name)
{
    QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(entries.begin(), entries.end());
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

Resolution resolve(const QString &storyFolder, const QString &relativePath)
{
    // Names in a story may come from the story's own lines, so a path that
    // climbs out of the program's folder or starts from the root is taken
    // for a file that does not exist, not followed. The empty path names no
    // file, which is what every opener reports as missing. Any ".." is
    // refused, even one that would come back inside: no story needs it.
    if (relativePath.startsWith(u'/') || relativePath.startsWith(u'\\'))
        return {};
    // No file name holds a NUL. A line of a binary file taken for a chapter
    // can put one in, and the file functions of the library would then
    // each print a warning about a broken name instead of simply finding
    // nothing.
    if (relativePath.contains(QChar(u'\0')))
        return {};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList components = relativePath.split(separators, Qt::SkipEmptyParts);
    components.removeAll(QStringLiteral("."));
    if (components.contains(QStringLiteral("..")))
        return {};

    QString exact = storyFolder;
    for (const QString &component : std::as_const(components))
        exact = joined(exact, component);

    Resolution found { storyFolder, false };
    for (const QString &component : std::as_const(components)) {
        const QString candidate = joined(found.path, component);
        if (QFileInfo::exists(candidate)) {
            found.path = candidate;
            continue;
        }
        const QString entry = caseFoldedEntry(found.path, component);
        if (entry.isEmpty())
            return { exact, false };
        found.path = joined(found.path, entry);
        found.caseFolded = true;
    }
    return found;
}

} // namespace

QString resolveStoryPath(const QString &storyFolder, const QString &relativePath)
{
    return resolve(storyFolder, relativePath).path;
}

bool storyPathNeedsCaseFolding(const QString &storyFolder, const QString &relativePath)
{
    return resolve(storyFolder, relativePath).caseFolded;
}
