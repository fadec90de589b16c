#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

class QIODevice;

// A sound effect read from a RIFF/WAVE file: uncompressed PCM, 8 or 16 bits,
// mono or stereo. The samples are held as the audio device takes them:
// 8-bit unsigned, 16-bit signed in the machine's byte order, whole frames.
class WavFile {
public:
    // Why a file was refused; the player treats each the same, tests tell them apart.
    enum class Error {
        None,
        Unreadable, // missing, not a regular file, unreadable or too large
        NotWave, // no RIFF/WAVE header
        NoFormat, // no "fmt " chunk, or one cut short
        UnsupportedFormat, // compressed, or channels, bits or rate outside what is played
        NoData, // no "data" chunk
    };

    // Larger files are refused before they are read: a sound effect is
    // seconds long, and a damaged or foreign file must not fill the memory.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // Parses the bytes of a whole file. Sizes in the file are never trusted
    // beyond the bytes that are there: a data chunk that claims more keeps
    // what is present.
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
