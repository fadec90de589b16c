#pragma once

#include <QString>

// Which settings store a story uses. The story beside the program, the one
// it comes with, keeps the store every earlier version used:
// $XDG_CONFIG_HOME/mirvane/mirvane.ini. Any other story folder gets a store
// of its own, $XDG_CONFIG_HOME/mirvane/stories/HASH.ini, where HASH is the
// first 16 hexadecimal digits of the SHA-256 of the folder's canonical path,
// so that an author's test readings never move the progress, the hero's
// name or the settings of another story. Both folders are compared by their
// canonical paths, so a link to the program's folder is the program's story.
QString storeFilePathFor(const QString &storyFolder, const QString &programFolder);

// The canonical path of a folder that exists, else its absolute path.
QString canonicalFolder(const QString &folder);

// The name of the local socket on which a live reading of a story listens
// for the author's tools ("show this line"): one name per story folder,
// from the same hash of its canonical path as its store.
QString liveChannelNameFor(const QString &storyFolder);
