#include "story/scenariofile.h"

#include "os/regularfile.h"
#include "story/runtimeerror.h"
#include "story/textencoding.h"

#include <algorithm>
#include <array>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Bytes are read in pieces of this size, so that a long chapter is not held
// in memory twice and a file that shrinks while it is open simply ends.
constexpr qsizetype ReadChunkSize = 64 * 1024;

// As a line may run to the end of the file, a chapter is held to the bound
// of every text file.
constexpr qint64 MaxChapterBytes = kLargestTextFileBytes;

constexpr char16_t Replacement = 0xFFFD;

bool isLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isHalfWidthKatakana(unsigned char byte)
{
    return byte >= 0xA1 && byte <= 0xDF;
}

// The code points of every double-byte CP932 code, indexed by
// (lead - 0x80) * 256 + trail; 0 marks a pair that is no character.
//
// The table is read once out of the system's converter rather than handing
// whole texts to it: the converter in use here reports a bad single byte as
// U+001A and silently drops a lead byte at the end of its input, and it has
// its own idea of where to pick up again after a fault. Looking pairs up
// ourselves keeps the decoding of broken bytes under this file's control
// while the mapping itself stays the converter's.
class DoubleByteTable {
public:
    DoubleByteTable()
    {
        QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
        if (!decoder.isValid())
            return;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = { static_cast<char>(lead), static_cast<char>(trail) };
                decoder.resetState();
                const QString text = decoder.decode(QByteArrayView(pair, 2));
                // No CP932 pair stands for U+001A, so that value is only ever
                // the converter's mark for a byte it could not decode.
                if (text.size() == 1 && text[0] != QChar(Replacement) && text[0] != QChar(0x1A))
                    m_codes[index(lead, trail)] = text[0].unicode();
            }
        }
    }

    char16_t lookUp(unsigned char lead, unsigned char trail) const { return m_codes[index(lead, trail)]; }

private:
    static std::size_t index(int lead, int trail)
    {
        return static_cast<std::size_t>(lead - 0x80) * 256 + static_cast<std::size_t>(trail);
    }

    std::array<char16_t, 128 * 256> m_codes {};
};

const DoubleByteTable &doubleByteTable()
{
    static const DoubleByteTable table;
    return table;
}

} // namespace

QString decodeCp932(QByteArrayView bytes)
{
    const DoubleByteTable &table = doubleByteTable();
    // Every byte gives at most one character: the characters are written
    // straight into a string of that size, which is then cut to its length.
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = begin;
    qsizetype i = 0;
    while (i < n) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            // Stories are written with Windows tools, for which the control
            // bytes are themselves; the system's converter would swap 0x1A,
            // 0x1C and 0x7F as an IBM host does.
            *out++ = char16_t(byte);
            ++i;
        } else if (isHalfWidthKatakana(byte)) {
            *out++ = char16_t(0xFF61 + (byte - 0xA1));
            ++i;
        } else if (isLeadByte(byte) && i + 1 < n) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            const char16_t code = table.lookUp(byte, trail);
            if (code != 0) {
                *out++ = code;
                i += 2;
            } else {
                *out++ = char16_t(Replacement);
                // A second byte in 0x80..0xFC makes a pair, known or not, and
                // is skipped with its lead so that the characters after it
                // stay in step. An ASCII second byte cannot belong to a
                // character whose lead is broken, and it is never a lead
                // itself, so it is read again on its own and survives.
                i += (trail >= 0x80 && trail <= 0xFC) ? 2 : 1;
            }
        } else {
            // 0x80, 0xA0 and 0xFD to 0xFF are no characters, and a lead byte
            // at the very end has lost its second half.
            *out++ = char16_t(Replacement);
            ++i;
        }
    }
    text.truncate(out - begin);
    return text;
}

QByteArray encodeCp932(const QString &text)
{
    // The message window encodes every character it draws on its own, and
    // building a converter costs far more than one character's encoding.
    thread_local QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            bytes += static_cast<char>(c.unicode());
            continue;
        }
        if (c.isSurrogate()) {
            // Nothing outside the Basic Multilingual Plane has a CP932 form;
            // a pair of halves is one character and gets one mark.
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
            bytes += '?';
            continue;
        }
        encoder.resetState();
        const QByteArray encoded = encoder.encode(QStringView(text.constData() + i, 1));
        // The converter writes 0xFC 0xFC, itself no CP932 character, for what
        // it cannot encode. Every real code checks out by decoding back,
        // which also turns away any approximate mapping the converter offers;
        // only U+FFFD would pass that check, being what 0xFC 0xFC decodes to.
        if (c == QChar(Replacement) || encoded.isEmpty() || decodeCp932(encoded) != QString(c))
            bytes += '?';
        else
            bytes += encoded;
    }
    return bytes;
}

ScenarioFile::ScenarioFile() = default;

ScenarioFile::~ScenarioFile() = default;

void ScenarioFile::open(const QString &path)
{
    close();
    m_path = path;
    m_lineNumber = 0;
    m_utf8 = false;

    // Only a regular file is a chapter: a folder opens on some systems, a
    // named pipe would block here until something writes to it, and a
    // device may never end. Opening one of them is the same fault as
    // opening a missing file, the only one that opening a chapter knows.
    // The fault names the file, with no line: none was read.
    const auto notOpened = [&path](const QString &detail) {
        RuntimeError error(ErrorKind::FileNotFound, detail);
        error.setLocation({ path, 0, {} });
        return error;
    };
    auto file = std::make_unique<QFile>();
    const FileOpening opening = openRegularFile(path, *file);
    if (opening == FileOpening::NotRegular)
        throw notOpened(QStringLiteral("%1 is not a regular file").arg(path));
    if (opening != FileOpening::Opened)
        throw notOpened(unopenedFileDetail(path));
    if (file->size() > MaxChapterBytes)
        throw notOpened(QStringLiteral("%1 is too large for a chapter").arg(path));
    m_file = std::move(file);
    m_eof = false;
    m_bytesRead = 0;
    m_bytesDropped = ByteDigest();

    // The mark must be seen whole even if the first read were to return less.
    while (m_buffer.size() < textencoding::kUtf8MarkBytes && fill()) { }
    if (textencoding::chapterEncodingOf(m_buffer) == textencoding::Encoding::Utf8WithMark) {
        m_utf8 = true;
        m_position = textencoding::kUtf8MarkBytes;
        if (m_position >= m_buffer.size())
            fill();
    }
}

bool ScenarioFile::isOpen() const
{
    return m_file != nullptr;
}

bool ScenarioFile::atEnd() const
{
    // readLine and open keep bytes in the buffer whenever the file still has
    // some, so an empty buffer after the last read means the end.
    return m_position >= m_buffer.size() && m_eof;
}

template <typename Take> auto ScenarioFile::takeLine(Take take)
{
    // A line that lies whole in the buffer is taken from there; only one
    // that runs over a refill of the buffer is gathered first.
    if (m_position < m_buffer.size()) {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype end = m_position;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        // A CR as the buffer's last byte may be followed by an LF still in
        // the file: that line is left to the general path.
        if (end < size - 1 || (end == size - 1 && data[end] == '\n')) {
            const QByteArrayView line(data + m_position, end - m_position);
            const bool crLf = data[end] == '\r' && data[end + 1] == '\n';
            auto taken = take(line);
            m_position = end + (crLf ? 2 : 1);
            ++m_lineNumber;
            if (m_position >= m_buffer.size())
                fill();
            return taken;
        }
    }

    QByteArray line;
    bool ended = false;
    while (!ended) {
        if (m_position >= m_buffer.size() && !fill())
            break;
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype end = m_position;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        line.append(data + m_position, end - m_position);
        if (end == size) {
            m_position = size;
            continue;
        }
        const bool carriageReturn = data[end] == '\r';
        m_position = end + 1;
        // CR LF is one line end even when the two bytes arrive in different
        // pieces of the file. fill() may move the buffer.
        if (carriageReturn && (m_position < m_buffer.size() || fill()) && m_buffer[m_position] == '\n')
            ++m_position;
        ended = true;
    }
    ++m_lineNumber;
    if (m_position >= m_buffer.size())
        fill();
    return take(QByteArrayView(line));
}

QString ScenarioFile::readLine()
{
    if (atEnd())
        return QString();
    // CR and LF never occur inside a CP932 character, so a line can be
    // decoded on its own.
    return takeLine([this](QByteArrayView line) { return m_utf8 ? QString::fromUtf8(line) : decodeCp932(line); });
}

void ScenarioFile::skipLine()
{
    if (!atEnd())
        takeLine([](QByteArrayView) { return 0; });
}

ScenarioFile::Position ScenarioFile::position() const
{
    ByteDigest bytesBefore = m_bytesDropped;
    bytesBefore.add(QByteArrayView(m_buffer.constData(), m_position));
    return { m_bytesRead - (m_buffer.size() - m_position), m_lineNumber, m_utf8, bytesBefore };
}

void ScenarioFile::seek(const Position &position)
{
    if (!m_file)
        return;
    m_buffer.clear();
    m_position = 0;
    m_lineNumber = position.lineNumber;
    m_utf8 = position.utf8;
    m_bytesDropped = position.bytesBefore;
    // A file cut short since the position was taken simply ends there.
    m_eof = !m_file->seek(position.offset);
    m_bytesRead = m_eof ? 0 : position.offset;
    fill();
}

void ScenarioFile::close()
{
    m_file.reset();
    m_buffer.clear();
    m_position = 0;
    m_eof = true;
}

// Drops the bytes already read and appends the next piece of the file.
// Returns false at the end; a read error, as when the file has been cut
// short while open, is taken for the end as well.
bool ScenarioFile::fill()
{
    m_bytesDropped.add(QByteArrayView(m_buffer.constData(), m_position));
    m_buffer.remove(0, m_position);
    m_position = 0;
    if (m_eof || !m_file)
        return false;
    // A file that has grown past a chapter's bound since it was opened
    // ends there.
    const qsizetype wanted = static_cast<qsizetype>(std::min<qint64>(ReadChunkSize, MaxChapterBytes - m_bytesRead));
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + wanted);
    const qint64 got = wanted > 0 ? m_file->read(m_buffer.data() + before, wanted) : 0;
    if (got <= 0) {
        m_buffer.resize(before);
        m_eof = true;
        return false;
    }
    m_buffer.resize(before + got);
    m_bytesRead += got;
    return true;
}
