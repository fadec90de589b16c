/*
 * Keeps restart points for one chapter in line order and decides which of them can still be used.
 * Taking starts with begin and ends with forget; in between, stopPassed appends points and thins
 * them out, while dropFrom cuts the tail. A lookup first narrows the list by line, then trusts the
 * file's stamp or else digests its bytes.
 */
#include "stage/replaycheckpoints.h"

#include "os/regularfile.h"

#include <algorithm>
#include <QFile>
#include <vector>

void ReplayCheckpoints::begin(const QString &chapterPath)
{
    m_checkpoints.clear();
    m_spacing = m_firstSpacing;
    m_taking = true;
    m_path = chapterPath;
    m_stamp = FileStamp::of(chapterPath);
    // Without a stamp, fileUnchanged stays false, so every lookup compares bytes instead.
    if (m_stamp && !m_stamp->isSettled())
        m_stamp.reset();
}

void ReplayCheckpoints::setBounds(int firstSpacing, size_t mostKept)
{
    // A spacing of 0 would stay 0 when doubled, and a limit of 0 would leave nothing after
    // thinning.
    m_firstSpacing = std::max(firstSpacing, 1);
    m_mostKept = std::max<size_t>(mostKept, 1);
}

void ReplayCheckpoints::forget()
{
    m_checkpoints.clear();
    m_taking = false;
}

void ReplayCheckpoints::stopPassed(
    int line, const ReadingEngine &engine, const ProgramState &programState, Stage &stage, MessageWindow *messageWindow)
{
    if (!m_taking)
        return;
    const int last = m_checkpoints.empty() ? 0 : m_checkpoints.back().place.lineNumber;
    if (line - last < m_spacing)
        return;
    Checkpoint &checkpoint = m_checkpoints.emplace_back();
    checkpoint.place = engine.place();
    checkpoint.window.capture(programState, stage, messageWindow);
    // With 500 and 16, stops at every line give 500, 1000, ... 8500; the 17th triggers thinning,
    // which leaves 1000, 2000, ... 8000 and a spacing of 1000, so the next is due at 9000.
    if (m_checkpoints.size() <= m_mostKept)
        return;
    // The second, fourth, ... stay: they lie about twice the spacing apart.
    std::vector<Checkpoint> kept;
    kept.reserve(m_mostKept);
    for (size_t i = 1; i < m_checkpoints.size(); i += 2)
        kept.push_back(std::move(m_checkpoints[i]));
    m_checkpoints = std::move(kept);
    m_spacing *= 2;
}

// The pointer leads into m_checkpoints, so it is good only until the list next changes.
const ReplayCheckpoints::Checkpoint *ReplayCheckpoints::nearestBefore(int line) const
{
    const auto after = std::find_if(m_checkpoints.begin(), m_checkpoints.end(),
        [line](const Checkpoint &checkpoint) { return checkpoint.place.lineNumber >= line; });
    const size_t held = heldCount(size_t(after - m_checkpoints.begin()));
    return held == 0 ? nullptr : &m_checkpoints[held - 1];
}

size_t ReplayCheckpoints::heldCount(size_t limit) const
{
    if (limit == 0 || fileUnchanged())
        return limit;
    QFile file;
    if (openRegularFile(m_path, file) != FileOpening::Opened)
        return 0;
    // The checkpoints lie in the file's order: one pass of the file checks
    // them all, and the first that no longer holds ends it.
    constexpr qint64 kPieceBytes = 64 * 1024;
    std::vector<char> piece(kPieceBytes);
    ByteDigest digest;
    size_t held = 0;
    for (; held < limit; ++held) {
        const ScenarioFile::Position &at = m_checkpoints[held].place.position;
        while (digest.size() < at.offset) {
            // Reading stops exactly at the checkpoint's offset, so the running digest covers just
            // the bytes before it and carries on to the next.
            const qint64 got = file.read(piece.data(), std::min(kPieceBytes, at.offset - digest.size()));
            if (got <= 0)
                return held;
            digest.add(QByteArrayView(piece.data(), got));
        }
        if (!(digest == at.bytesBefore))
            return held;
    }
    return held;
}

// The spacing stays as wide as it had grown; only begin resets it.
void ReplayCheckpoints::dropFrom(int line)
{
    std::erase_if(m_checkpoints, [line](const Checkpoint &checkpoint) { return checkpoint.place.lineNumber >= line; });
}

bool ReplayCheckpoints::fileUnchanged() const
{
    return m_stamp && FileStamp::of(m_path) == m_stamp;
}

qint64 ReplayCheckpoints::pictureBytes() const
{
    std::vector<QImage> images;
    for (const Checkpoint &checkpoint : m_checkpoints)
        checkpoint.window.collectImages(images);
    qint64 bytes = 0;
    for (const QImage &image : images)
        bytes += image.sizeInBytes();
    return bytes;
}
