#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelk
{
/** One point of a waveform window as the editor draws it: the start time of
    a bucket in seconds on the processor's audio clock, and the smallest and
    largest sample value in it (maximum never below minimum).

    In the visual-data blobs a point is 16 bytes, little-endian, no padding:
    the double time, then the float minimum, then the float maximum. A blob is
    the points of one window in time order and nothing else; its point count
    is its size / 16. Use the functions below to write and read them, never
    the struct's memory. */
struct WaveformPoint
{
    double time = 0.0; // seconds
    float minimum = 0.0f;
    float maximum = 0.0f;
};

/** Bytes of one point in a blob. */
inline constexpr std::size_t waveformPointBytes = 16;

namespace waveform_point_detail
{
inline void writeLittleEndian (std::uint64_t bits, int numBytes, unsigned char* destination) noexcept
{
    for (int i = 0; i < numBytes; ++i)
        destination[i] = static_cast<unsigned char> ((bits >> (8 * i)) & 0xffu);
}

[[nodiscard]] inline std::uint64_t readLittleEndian (const unsigned char* source, int numBytes) noexcept
{
    std::uint64_t bits = 0;
    for (int i = 0; i < numBytes; ++i)
        bits |= static_cast<std::uint64_t> (source[i]) << (8 * i);
    return bits;
}
} // namespace waveform_point_detail

/** Writes count points as count × 16 bytes to destination. */
inline void encodeWaveformPoints (const WaveformPoint* points, std::size_t count, void* destination) noexcept
{
    using namespace waveform_point_detail;
    auto* out = static_cast<unsigned char*> (destination);

    for (std::size_t i = 0; i < count; ++i, out += waveformPointBytes)
    {
        std::uint64_t timeBits = 0;
        std::uint32_t minBits = 0, maxBits = 0;
        std::memcpy (&timeBits, &points[i].time, sizeof (timeBits));
        std::memcpy (&minBits, &points[i].minimum, sizeof (minBits));
        std::memcpy (&maxBits, &points[i].maximum, sizeof (maxBits));
        writeLittleEndian (timeBits, 8, out);
        writeLittleEndian (minBits, 4, out + 8);
        writeLittleEndian (maxBits, 4, out + 12);
    }
}

/** Reads the whole points of a blob into destination (which keeps its
    capacity); trailing bytes that make no whole point are ignored. */
inline void decodeWaveformPoints (const void* bytes, std::size_t numBytes, std::vector<WaveformPoint>& destination)
{
    using namespace waveform_point_detail;
    destination.clear();
    if (bytes == nullptr)
        return;

    const auto* in = static_cast<const unsigned char*> (bytes);
    const auto count = numBytes / waveformPointBytes;
    destination.reserve (count);

    for (std::size_t i = 0; i < count; ++i, in += waveformPointBytes)
    {
        const auto timeBits = readLittleEndian (in, 8);
        const auto minBits = static_cast<std::uint32_t> (readLittleEndian (in + 8, 4));
        const auto maxBits = static_cast<std::uint32_t> (readLittleEndian (in + 12, 4));
        WaveformPoint point;
        std::memcpy (&point.time, &timeBits, sizeof (timeBits));
        std::memcpy (&point.minimum, &minBits, sizeof (minBits));
        std::memcpy (&point.maximum, &maxBits, sizeof (maxBits));
        destination.push_back (point);
    }
}
} // namespace zelk
