// Read marks file bytes through a load, then a mark and a place written:
// whatever the file held, a load gives marks that can be looked up, and the
// file written after it reads back whole with the new mark and place.
#include "fuzzsupport.h"
#include "settings/readmarks.h"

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
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mirvane.readmarks"));
    const QString lockPath = folder.filePath(QStringLiteral("mirvane.ini.lock"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(bytes);
    }

    const std::optional<ReadMarks::Content> parsed = ReadMarks::fromBytes(bytes);
    // What parses is written back byte for byte.
    if (parsed && ReadMarks::toBytes(*parsed) != bytes)
        std::abort();
    ReadMarks marks(path, lockPath);
    marks.setFailureNotice([](const QString &) {});
    marks.load();
    if (marks.count() != (parsed ? parsed->keys.size() : 0))
        std::abort();
    marks.markRead(0x5eed);
    marks.rememberPlace(2, { 77, 0x5eed });

    const std::optional<ReadMarks::Content> written = [&]() -> std::optional<ReadMarks::Content> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return ReadMarks::fromBytes(file.readAll());
    }();
    if (!written || !std::binary_search(written->keys.begin(), written->keys.end(), ReadMarks::Key(0x5eed))
        || written->places[2] != std::optional(ReadMarks::Place { 77, 0x5eed }))
        std::abort();
    return 0;
}
