#include "platform/wavfile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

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
    if (!tagIsPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < MinSampleRate
        || rate > MaxSampleRate)
        return fail(error, Error::UnsupportedFormat);
    if (dataOffset < 0)
        return fail(error, Error::NoData);

    WavFile wav;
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
        return fail(error, Error::Unreadable);
    const QByteArray bytes = device.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return fail(error, Error::Unreadable);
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
    if (diskPath.isEmpty() || !QFileInfo(diskPath).isFile())
        return fail(error, Error::Unreadable);
    QFile file(diskPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, Error::Unreadable);
    return read(file, error);
}

qint64 WavFile::durationMs() const
{
    return (frameCount() * 1000 + m_sampleRate - 1) / m_sampleRate;
}
