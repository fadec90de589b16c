#pragma once

#include <QString>

// Finds a story file (a chapter, picture or sound) under the program's
// folder. Stories made on a file system that ignores letter case name their
// files in any case: where the exact name does not exist, the one entry of
// the folder whose name matches ignoring case is taken, component by
// component. A backslash is a folder separator. When nothing matches, the
// exact path is returned, so that opening it reports the missing file.
// A path that leads out of the program's folder (a ".." part, or a leading
// separator) resolves to the empty path, which every opener reports as
// missing: a story names files inside its own folder only. So does a path
// with a NUL in it, which can name no file.
QString resolveStoryPath(const QString &storyFolder, const QString &relativePath);

// Whether resolveStoryPath had to ignore letter case to find the file.
bool storyPathNeedsCaseFolding(const QString &storyFolder, const QString &relativePath);
