#include "media/wavfile.h"

#include "os/regularfile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <QFile>
#include <QtEndian>
#include <sndfile.h>
#include <vector>

namespace {

constexpr quint16 FormatPcm = 0x0001;
constexpr quint16 FormatExtensible = 0xFFFE;
constexpr qint64 PlainFormatBytes = 16;
constexpr qint64 ExtensibleFormatBytes = 40;
// The sub-format of an extensible header sits after the 16 plain bytes, the
// extension size, the valid bits and the channel mask; PCM begins 01 00.
constexpr qint64 SubFormatOffset = 24;
constexpr int MinSampleRate = 1000;
constexpr int MaxSampleRate = 192000;

quint16 u16At(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32At(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

bool idAt(const QByteArray &bytes, qint64 offset, const char (&id)[5])
{
    return bytes.size() >= offset + 4 && std::memcmp(bytes.constData() + offset, id, 4) == 0;
}

// libsndfile reads the bytes already in memory through these.
struct MemoryReader {
    const QByteArray &bytes;
    sf_count_t position { 0 };
};

sf_count_t memoryLength(void *reader)
{
    return static_cast<MemoryReader *>(reader)->bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *context)
{
    auto *reader = static_cast<MemoryReader *>(context);
    const sf_count_t base = whence == SEEK_CUR ? reader->position : whence == SEEK_END ? reader->bytes.size() : 0;
    reader->position = std::clamp<sf_count_t>(base + offset, 0, reader->bytes.size());
    return reader->position;
}

sf_count_t memoryRead(void *to, sf_count_t count, void *context)
{
    auto *reader = static_cast<MemoryReader *>(context);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, reader->bytes.size() - reader->position);
    std::memcpy(to, reader->bytes.constData() + reader->position, static_cast<size_t>(n));
    reader->position += n;
    return n;
}

sf_count_t memoryWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t memoryTell(void *reader)
{
    return static_cast<MemoryReader *>(reader)->position;
}

// A compressed file decodes to several times its size; this bounds what a
// damaged header can make the decoder produce.
constexpr qint64 MaxDecodedBytes = 4 * WavFile::MaxFileBytes;

struct Decoded {
    int channels { 0 };
    int rate { 0 };
    QByteArray pcm; // 16-bit signed, machine order
};

// Decodes an encoding that is not plain 8- or 16-bit PCM to 16-bit samples.
std::optional<Decoded> decodeWithSndfile(const QByteArray &bytes)
{
    SF_VIRTUAL_IO io { memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell };
    MemoryReader reader { bytes };
    SF_INFO info {};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file)
        return std::nullopt;
    Decoded decoded { info.channels, info.samplerate, {} };
    if (info.channels < 1 || info.channels > 2) {
        sf_close(file);
        return decoded;
    }
    // Read as floats, which the decoder gives in -1 to 1 for every
    // encoding, and rounded to 16 bits here: its own conversion to 16 bits
    // would either truncate float files to silence or scale them by their
    // loudest sample.
    constexpr sf_count_t ChunkFrames = 4096;
    const qint64 frameBytes = qint64(info.channels) * 2;
    std::vector<float> chunk(static_cast<std::size_t>(ChunkFrames * info.channels));
    for (;;) {
        if (decoded.pcm.size() + ChunkFrames * frameBytes > MaxDecodedBytes)
            break;
        const sf_count_t got = sf_readf_float(file, chunk.data(), ChunkFrames);
        if (got <= 0)
            break;
        const qsizetype before = decoded.pcm.size();
        decoded.pcm.resize(before + got * frameBytes);
        auto *to = reinterpret_cast<qint16 *>(decoded.pcm.data() + before);
        for (sf_count_t i = 0; i < got * info.channels; ++i) {
            const float sample = std::isfinite(chunk[i]) ? std::clamp(chunk[i], -1.0f, 1.0f) : 0.0f;
            to[i] = static_cast<qint16>(std::lrint(sample * 32767.0f));
        }
    }
    sf_close(file);
    return decoded;
}

std::optional<WavFile> fail(WavFile::Error *error, WavFile::Error reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

std::optional<WavFile> WavFile::parse(const QByteArray &bytes, Error *error)
{
    const qint64 size = bytes.size();
    if (size < 12 || !idAt(bytes, 0, "RIFF") || !idAt(bytes, 8, "WAVE"))
        return fail(error, Error::NotWave);

    // The RIFF size is ignored: writers that stream often leave it 0 or
    // 0xFFFFFFFF, and the bytes at hand bound every chunk anyway.
    bool haveFormat = false;
    bool tagIsPcm = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataOffset = -1;
    qint64 dataBytes = 0;

    qint64 pos = 12;
    while (pos + 8 <= size && (!haveFormat || dataOffset < 0)) {
        const qint64 body = pos + 8;
        const qint64 declared = u32At(bytes, pos + 4);
        const qint64 available = std::min(declared, size - body);
        if (idAt(bytes, pos, "fmt ") && !haveFormat) {
            // A format chunk cut short is passed over, as if it were not there.
            if (available >= PlainFormatBytes) {
                haveFormat = true;
                const quint16 tag = u16At(bytes, body);
                channels = u16At(bytes, body + 2);
                rate = static_cast<int>(std::min<quint32>(u32At(bytes, body + 4), INT_MAX));
                bits = u16At(bytes, body + 14);
                tagIsPcm = tag == FormatPcm
                    || (tag == FormatExtensible && available >= ExtensibleFormatBytes
                        && u16At(bytes, body + SubFormatOffset) == FormatPcm);
            }
        } else if (idAt(bytes, pos, "data") && dataOffset < 0) {
            dataOffset = body;
            dataBytes = std::max<qint64>(available, 0);
        }
        // A chunk of odd size is followed by one byte of padding. 64-bit
        // arithmetic keeps a size near 4 GiB from wrapping the position.
        pos = body + declared + (declared & 1);
    }

    if (!haveFormat)
        return fail(error, Error::NoFormat);
    if ((channels != 1 && channels != 2) || rate < MinSampleRate || rate > MaxSampleRate)
        return fail(error, Error::UnsupportedFormat);
    if (dataOffset < 0)
        return fail(error, Error::NoData);

    WavFile wav;
    if (!tagIsPcm || (bits != 8 && bits != 16)) {
        // The plain kinds above are taken as they stand, which keeps every
        // rule for a damaged file of this reader's own; the rest is the
        // decoder's, which must agree with the header on what it found.
        const std::optional<Decoded> decoded = decodeWithSndfile(bytes);
        if (!decoded || decoded->channels != channels || decoded->rate != rate)
            return fail(error, Error::UnsupportedFormat);
        wav.m_channels = channels;
        wav.m_bitsPerSample = 16;
        wav.m_sampleRate = rate;
        wav.m_pcm = decoded->pcm;
        if (error)
            *error = Error::None;
        return wav;
    }
    wav.m_channels = channels;
    wav.m_bitsPerSample = bits;
    wav.m_sampleRate = rate;
    // The block alignment in the header is not trusted: it follows from
    // the channels and bits, and a frame cut off at the end is dropped.
    const qint64 frameBytes = wav.bytesPerFrame();
    wav.m_pcm = bytes.mid(dataOffset, dataBytes - dataBytes % frameBytes);
    if constexpr (std::endian::native == std::endian::big) {
        if (bits == 16) {
            char *p = wav.m_pcm.data();
            for (qint64 i = 0; i + 1 < wav.m_pcm.size(); i += 2)
                std::swap(p[i], p[i + 1]);
        }
    }
    if (error)
        *error = Error::None;
    return wav;
}

std::optional<WavFile> WavFile::read(QIODevice &device, Error *error)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return fail(error, Error::Unreadable);
    if (!device.isSequential() && device.size() > MaxFileBytes)
        return fail(error, Error::TooLarge);
    // A read's buffer is made as large as asked for: a file's own size and
    // one byte more is asked for where the size is known, the bound only
    // where it is not.
    const qint64 wanted = device.isSequential() ? MaxFileBytes : std::min(device.size(), MaxFileBytes);
    const QByteArray bytes = device.read(wanted + 1);
    if (bytes.size() > MaxFileBytes)
        return fail(error, Error::TooLarge);
    return parse(bytes, error);
}

std::optional<WavFile> WavFile::load(const QString &path, Error *error)
{
    // QFile would open ":/name" from the program's own resources; a path
    // on disk that happens to begin with ':' is relative to the current
    // folder, and "./" keeps it so.
    const QString diskPath = path.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + path : path;
    // Only a regular file is read: a folder cannot be, and a named pipe
    // or device would block the reader or never end.
    QFile file;
    if (openRegularFile(diskPath, file) != FileOpening::Opened)
        return fail(error, Error::Unreadable);
    return read(file, error);
}

QString WavFile::errorText(Error error)
{
    switch (error) {
    case Error::None:
        break;
    case Error::Unreadable:
        return QStringLiteral("cannot be read as a file");
    case Error::TooLarge:
        return QStringLiteral("is too large for a sound effect (more than %1 MB)").arg(MaxFileBytes / (1024 * 1024));
    case Error::NotWave:
        return QStringLiteral("is not a WAVE file");
    case Error::NoFormat:
        return QStringLiteral("is a WAVE file without a format description");
    case Error::UnsupportedFormat:
        return QStringLiteral("is a WAVE file in an encoding, or with channels or a rate, that the reader cannot play");
    case Error::NoData:
        return QStringLiteral("is a WAVE file without sound data");
    }
    return {};
}

qint64 WavFile::durationMs() const
{
    return (frameCount() * 1000 + m_sampleRate - 1) / m_sampleRate;
}
