#include "os/bytedigest.h"

#include <cstring>
#include <QtEndian>

namespace {

// Odd 64-bit constants with their bits well mixed; any such will do.
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;
constexpr quint64 kPrime4 = 0x85EBCA77C2B2AE63ULL;

quint64 rotateLeft(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

quint64 wordAt(const char *bytes)
{
    quint64 word;
    std::memcpy(&word, bytes, sizeof word);
    return qFromLittleEndian(word);
}

quint64 mixed(quint64 lane, quint64 word)
{
    return rotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

} // namespace

ByteDigest::ByteDigest()
    : m_lanes { kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1 }
{
}

void ByteDigest::addBlock(const char *block)
{
    // Four lanes side by side, so that the processor works on them at once.
    for (size_t lane = 0; lane < m_lanes.size(); ++lane)
        m_lanes[lane] = mixed(m_lanes[lane], wordAt(block + 8 * lane));
}

void ByteDigest::add(QByteArrayView bytes)
{
    // An empty view may have no data at all, which memcpy must never see.
    if (bytes.isEmpty())
        return;
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    m_size += left;
    if (m_pendingBytes > 0) {
        const qsizetype taken = std::min<qsizetype>(left, kBlockBytes - m_pendingBytes);
        std::memcpy(m_pending.data() + m_pendingBytes, data, size_t(taken));
        m_pendingBytes += int(taken);
        data += taken;
        left -= taken;
        if (m_pendingBytes < kBlockBytes)
            return;
        addBlock(m_pending.data());
        m_pendingBytes = 0;
    }
    for (; left >= kBlockBytes; data += kBlockBytes, left -= kBlockBytes)
        addBlock(data);
    std::memcpy(m_pending.data(), data, size_t(left));
    m_pendingBytes = int(left);
}

quint64 ByteDigest::value() const
{
    quint64 digest = rotateLeft(m_lanes[0], 1) + rotateLeft(m_lanes[1], 7) + rotateLeft(m_lanes[2], 12)
        + rotateLeft(m_lanes[3], 18);
    for (const quint64 lane : m_lanes)
        digest = (digest ^ mixed(0, lane)) * kPrime1 + kPrime4;
    digest += quint64(m_size);
    int at = 0;
    for (; at + 8 <= m_pendingBytes; at += 8)
        digest = rotateLeft(digest ^ mixed(0, wordAt(m_pending.data() + at)), 27) * kPrime1 + kPrime4;
    for (; at < m_pendingBytes; ++at)
        digest = rotateLeft(digest ^ (quint64(quint8(m_pending[size_t(at)])) * kPrime1), 11) * kPrime2;
    // Every bit of the result depends on every bit of the state.
    digest ^= digest >> 33;
    digest *= kPrime2;
    digest ^= digest >> 29;
    digest *= kPrime3;
    digest ^= digest >> 32;
    return digest;
}
