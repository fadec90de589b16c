#pragma once

#include <array>
#include <QByteArrayView>
#include <QtGlobal>

// A 64-bit digest of a run of bytes, fed a piece at a time: the same bytes
// give the same value however they were cut into pieces, so that the bytes
// a reader took in as they came can later be checked against a file read
// again whole. It tells changed bytes from the same ones by chance only once
// in 2^64; it is no defence against someone who makes bytes to collide.
class ByteDigest {
public:
    ByteDigest();

    void add(QByteArrayView bytes);
    // Of every byte added so far; adding more afterwards goes on from there.
    quint64 value() const;
    qint64 size() const { return m_size; }

    bool operator==(const ByteDigest &other) const { return m_size == other.m_size && value() == other.value(); }

private:
    static constexpr int kBlockBytes = 32;
    void addBlock(const char *block);

    std::array<quint64, 4> m_lanes;
    std::array<char, kBlockBytes> m_pending {}; // the start of a block not yet whole
    int m_pendingBytes { 0 };
    qint64 m_size { 0 };
};
