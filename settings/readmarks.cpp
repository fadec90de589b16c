/*
 * Holds the keys of read messages and the place in each chapter in memory, and carries changes to
 * a binary file that ends in a check sum. load fills the memory from the file; the marking and
 * place methods change the memory first and call save only when something did change. save unites
 * the memory with what the file holds by then, and the result becomes both the new file and the
 * new memory. toBytes and fromBytes are the two halves of one format and must change together.
 */
#include "settings/readmarks.h"

#include "os/durablefile.h"
#include "os/regularfile.h"
#include "os/reporttext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// The file: this magic, the number of keys (32 bits), a place for each
// chapter (its line, 32 bits, 0 for none, then its message's key), the keys
// in ascending order, and the first eight bytes of the SHA-256 of all that,
// every number little-endian. The check sum tells a damaged file from one
// that merely holds other marks.
constexpr char kMagic[8] = { 'V', 'L', 'D', 'R', 'E', 'A', 'D', '1' };
constexpr qsizetype kPlaceBytes = 4 + 8;
// With six chapters the head takes 8 + 4 + 6 * 12 = 84 bytes, so a file without keys has 92 and
// one with two keys 108.
constexpr qsizetype kHeadBytes = sizeof(kMagic) + 4 + ReadMarks::kChapters * kPlaceBytes;
constexpr qsizetype kSumBytes = 8;

void appendNumber(QByteArray &out, uint64_t value, int bytes)
{
    char buffer[8];
    qToLittleEndian(value, buffer);
    // The low byte comes first in the buffer, so a shorter number is its first bytes: 258 in four
    // bytes gives 2, 1, 0, 0. Higher bits are dropped.
    out.append(buffer, bytes);
}

uint64_t numberAt(const QByteArray &bytes, qsizetype at, int size)
{
    // Starts at zero because a four-byte number fills only half of it. The range is not checked
    // here; the caller must know that the bytes are there.
    uint64_t value = 0;
    std::memcpy(&value, bytes.constData() + at, size_t(size));
    return qFromLittleEndian(value);
}

uint64_t checkSum(QByteArrayView bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return numberAt(digest, 0, 8);
}

void reportToStandardError(const QString &text)
{
    printReport(stderr, QStringLiteral("veldrana: %1\n").arg(text));
    std::fflush(stderr);
}

} // namespace

QString ReadMarks::filePathFor(const QString &storeFilePath)
{
    const QFileInfo store(storeFilePath);
    // Only the last suffix is replaced: story.v2.ini gives story.v2.readmarks.
    return store.path() + u'/' + store.completeBaseName() + QStringLiteral(".readmarks");
}

ReadMarks::Key ReadMarks::keyOf(int chapter, QStringView body)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char chapterByte = char(chapter);
    // The chapter goes into the hash, so the same text in two chapters has two keys. Any change to
    // what is hashed makes the stored marks match nothing.
    hash.addData(QByteArrayView(&chapterByte, 1));
    hash.addData(body.toUtf8());
    return numberAt(hash.result(), 0, 8);
}

ReadMarks::ReadMarks(QString filePath, QString lockFilePath)
    : m_filePath(std::move(filePath))
    , m_lockFilePath(std::move(lockFilePath))
{
}

QByteArray ReadMarks::toBytes(const Content &content)
{
    QByteArray out;
    out.reserve(kHeadBytes + qsizetype(content.keys.size()) * 8 + kSumBytes);
    out.append(kMagic, sizeof(kMagic));
    appendNumber(out, content.keys.size(), 4);
    for (const std::optional<Place> &place : content.places) {
        appendNumber(out, place ? uint32_t(place->line) : 0, 4);
        appendNumber(out, place ? place->message : 0, 8);
    }
    for (const Key key : content.keys)
        appendNumber(out, key, 8);
    // The sum is worked out before anything is appended, so it covers all the bytes but its own.
    appendNumber(out, checkSum(out), 8);
    return out;
}

std::optional<ReadMarks::Content> ReadMarks::fromBytes(const QByteArray &bytes)
{
    // This least size keeps the reads of the count, the places and the sum inside the bytes.
    if (bytes.size() < kHeadBytes + kSumBytes || !bytes.startsWith(QByteArrayView(kMagic, sizeof(kMagic))))
        return std::nullopt;
    const uint64_t count = numberAt(bytes, sizeof(kMagic), 4);
    // The size must fit the count exactly, which also bounds the memory reserved for the keys
    // below. The sum is done in 64 bits, where a 32-bit count times 8 cannot overflow.
    if (uint64_t(bytes.size()) != uint64_t(kHeadBytes) + count * 8 + uint64_t(kSumBytes))
        return std::nullopt;
    const qsizetype sumAt = bytes.size() - kSumBytes;
    if (numberAt(bytes, sumAt, 8) != checkSum(QByteArrayView(bytes).first(sumAt)))
        return std::nullopt;
    Content content;
    qsizetype at = sizeof(kMagic) + 4;
    for (std::optional<Place> &place : content.places) {
        const auto line = int32_t(uint32_t(numberAt(bytes, at, 4)));
        if (line < 0)
            return std::nullopt;
        if (line > 0)
            place = Place { line, numberAt(bytes, at + 4, 8) };
        at += kPlaceBytes;
    }
    content.keys.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i, at += 8) {
        const Key key = numberAt(bytes, at, 8);
        // Searching and merging rely on strictly ascending keys, so a key out of order or repeated
        // condemns the whole file.
        if (!content.keys.empty() && key <= content.keys.back())
            return std::nullopt;
        content.keys.push_back(key);
    }
    return content;
}

void ReadMarks::load()
{
    clearDurableLeftovers(m_filePath, m_lockFilePath);
    QByteArray bytes;
    switch (readRegularFile(m_filePath, kLargestTextFileBytes, bytes)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
        // Missing, as before the first message read, or unreadable: the
        // first write says which.
        return;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
    case FileOpening::TooLarge:
        // Neither read nor replaced; every write says why.
        reportToStandardError(QStringLiteral("the read marks %1 are no file of the program's").arg(m_filePath));
        return;
    }
    // An empty file counts as one without marks, not as a damaged one; save makes the same
    // distinction.
    if (bytes.isEmpty())
        return;
    if (std::optional<Content> content = fromBytes(bytes)) {
        m_content = std::move(*content);
        return;
    }
    // The damaged file is replaced by an empty one under the lock, and what
    // it held is kept beside it for whoever wants to look.
    save(std::nullopt);
}

bool ReadMarks::isRead(Key key) const
{
    return std::binary_search(m_content.keys.begin(), m_content.keys.end(), key);
}

bool ReadMarks::insertKey(Key key)
{
    std::vector<Key> &keys = m_content.keys;
    // Finds the key itself or the spot that keeps the order: 20 goes in before the 30 of 10 and
    // 30.
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key)
        return false;
    keys.insert(at, key);
    return true;
}

void ReadMarks::markRead(Key key)
{
    if (insertKey(key))
        save(std::nullopt);
}

void ReadMarks::markReadAt(int chapter, Place place)
{
    // Both changes are made before either result is tested; joined in one condition, a newly read
    // message would skip setting its place.
    const bool newlyRead = insertKey(place.message);
    const bool placeMoved = setPlace(chapter, place);
    if (newlyRead || placeMoved)
        save(placeMoved ? std::optional<int>(chapter) : std::nullopt);
}

bool ReadMarks::setPlace(int chapter, Place place)
{
    // The range tests come first, since the last one indexes the array with the chapter.
    if (chapter < 0 || chapter >= kChapters || place.line <= 0 || m_content.places[size_t(chapter)] == place)
        return false;
    m_content.places[size_t(chapter)] = place;
    return true;
}

std::optional<ReadMarks::Place> ReadMarks::place(int chapter) const
{
    if (chapter < 0 || chapter >= kChapters)
        return std::nullopt;
    return m_content.places[size_t(chapter)];
}

void ReadMarks::rememberPlace(int chapter, Place place)
{
    if (setPlace(chapter, place))
        save(chapter);
}

void ReadMarks::forgetPlace(int chapter)
{
    if (chapter < 0 || chapter >= kChapters || !m_content.places[size_t(chapter)])
        return;
    m_content.places[size_t(chapter)].reset();
    // Naming the chapter lets the emptied place win over the one still in the file, which the
    // merge would otherwise bring back.
    save(chapter);
}

void ReadMarks::save(std::optional<int> changedPlace)
{
    const auto error = rewriteDurably(m_filePath, m_lockFilePath, [&](const QByteArray &oldBytes) {
        const std::optional<Content> old = fromBytes(oldBytes);
        if (!old) {
            if (!oldBytes.isEmpty())
                setAside(oldBytes);
            return toBytes(m_content);
        }
        // Another copy of the program may have read on meanwhile: its marks
        // are kept, and so are its places but the one changed here.
        Content merged;
        merged.keys.reserve(old->keys.size() + m_content.keys.size());
        // Keys are only ever added, so a union loses nothing: 10, 20 with 20, 30 gives 10, 20, 30.
        std::set_union(old->keys.begin(), old->keys.end(), m_content.keys.begin(), m_content.keys.end(),
            std::back_inserter(merged.keys));
        // Places can move back or be forgotten, so two versions cannot be united as keys are; one
        // has to win.
        merged.places = old->places;
        if (changedPlace)
            merged.places[size_t(*changedPlace)] = m_content.places[size_t(*changedPlace)];
        m_content = std::move(merged);
        return toBytes(m_content);
    });
    // After a failed write the new keys stay in memory, and the next save that succeeds writes
    // them along with its own.
    if (!error)
        return;
    const QString text = QStringLiteral("could not save the read marks in %1: %2").arg(m_filePath, error->reason);
    reportToStandardError(text);
    tell(Told::WriteFailed,
        QStringLiteral("What you have read could not be saved in %1: %2.\n\n"
                       "Reading goes on; every later message tries again.")
            .arg(m_filePath, error->reason));
}

void ReadMarks::setAside(const QByteArray &bytes)
{
    const QString asidePath = m_filePath + QStringLiteral(".damaged");
    QFile aside(asidePath);
    // Counts as kept only if every byte was taken. An earlier damaged copy of the same name is
    // overwritten.
    const bool kept = aside.open(QIODevice::WriteOnly | QIODevice::Truncate) && aside.write(bytes) == bytes.size();
    aside.close();
    reportToStandardError(kept
            ? QStringLiteral("the read marks in %1 were damaged and are set aside as %2").arg(m_filePath, asidePath)
            : QStringLiteral("the read marks in %1 were damaged, and could not be set aside as %2: %3")
                  .arg(m_filePath, asidePath, aside.errorString()));
    tell(Told::Damaged,
        QStringLiteral("The marks of what you have read, in %1, were damaged%2.\n\n"
                       "Reading goes on, and every message counts as unread until it is read again.")
            .arg(m_filePath, kept ? QStringLiteral(" and have been set aside as %1").arg(asidePath) : QString()));
}

void ReadMarks::tell(Told what, const QString &text)
{
    const auto bit = static_cast<unsigned>(what);
    // Without a notice the bit stays clear, so one set later can still be told.
    if (!m_notice || (m_told & bit) != 0)
        return;
    // Marked before the call, so that a notice which itself leads to another failure of this kind
    // is not called again for it.
    m_told |= bit;
    m_notice(text);
}
