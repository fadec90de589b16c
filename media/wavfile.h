#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

class QIODevice;

// A sound effect read from a RIFF/WAVE file, mono or stereo, in any encoding
// that the system's sound call plays: PCM of 8 to 32 bits, 32- and 64-bit
// float, IMA and Microsoft ADPCM, µ-law, A-law and the like. The samples are
// held as the audio device takes them, whole frames in the machine's byte
// order: 8-bit unsigned or 16-bit signed as the file has them, and every
// other encoding decoded to 16-bit signed.
class WavFile {
public:
    // Why a file was refused; the player treats each the same, tests tell them apart.
    enum class Error {
        None,
        Unreadable, // missing, not a regular file or unreadable
        TooLarge, // larger than MaxFileBytes
        NotWave, // no RIFF/WAVE header
        NoFormat, // no "fmt " chunk, or one cut short
        UnsupportedFormat, // an encoding that cannot be decoded, or channels or rate outside what is played
        NoData, // no "data" chunk
    };

    // Why a file is not played, in words for a story's author; empty for None.
    static QString errorText(Error error);

    // Larger files are refused before they are read: a sound effect is
    // seconds long, and a damaged or foreign file must not fill the memory.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // Parses the bytes of a whole file. Sizes in the file are never trusted
    // beyond the bytes that are there: a data chunk that claims more keeps
    // what is present.
    // Encodings other than 8- and 16-bit PCM are decoded by libsndfile.
    static std::optional<WavFile> parse(const QByteArray &bytes, Error *error = nullptr);
    // Reads and parses what the device holds, refusing more than MaxFileBytes.
    static std::optional<WavFile> read(QIODevice &device, Error *error = nullptr);
    // Reads the regular file at path. The path is only ever a path on disk,
    // never a Qt resource, even if it begins with ':'.
    static std::optional<WavFile> load(const QString &path, Error *error = nullptr);

    int channels() const { return m_channels; }
    int bitsPerSample() const { return m_bitsPerSample; }
    int sampleRate() const { return m_sampleRate; }
    int bytesPerFrame() const { return m_channels * m_bitsPerSample / 8; }
    qint64 frameCount() const { return m_pcm.size() / bytesPerFrame(); }
    // The length in milliseconds, rounded up so that a wait of this long
    // never ends before the last sample.
    qint64 durationMs() const;
    const QByteArray &pcm() const { return m_pcm; }

private:
    WavFile() = default;

    int m_channels { 1 };
    int m_bitsPerSample { 8 };
    int m_sampleRate { 8000 };
    QByteArray m_pcm;
};
