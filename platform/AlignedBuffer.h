#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zelk::platform
{
/** A fixed-size array of trivially copyable values on a 64-byte boundary (a
    cache line, and enough for any SIMD width the FFT uses).

    Storage is only ever allocated by allocate(), which the owners call while
    preparing, never on the audio thread. When memory runs out the buffer is
    left empty and allocate() returns false, so its owner can refuse to run
    instead of touching memory it does not have. */
template <typename T>
class AlignedBuffer
{
    static_assert (std::is_trivially_copyable_v<T>, "AlignedBuffer holds plain values only");

public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() noexcept = default;
    explicit AlignedBuffer (std::size_t initialCount) { allocate (initialCount); }
    ~AlignedBuffer() { release(); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept
        : elements (std::exchange (other.elements, nullptr))
        , count (std::exchange (other.count, 0))
    {
    }

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            elements = std::exchange (other.elements, nullptr);
            count = std::exchange (other.count, 0);
        }
        return *this;
    }

    /** Replaces the contents with newCount zeroed values. Keeps the existing
        block (zeroing it) when the size does not change. */
    bool allocate (std::size_t newCount)
    {
        if (newCount == count)
        {
            zero();
            return true;
        }

        release();
        if (newCount == 0)
            return true;

        if (newCount > maxBytes / sizeof (T))
            return false;

        // Whole cache lines, so vector loops may read to the end of the last line.
        const auto bytes = (newCount * sizeof (T) + alignment - 1) / alignment * alignment;
        auto* memory = ::operator new (bytes, std::align_val_t (alignment), std::nothrow);
        if (memory == nullptr)
            return false;

        std::memset (memory, 0, bytes);
        elements = static_cast<T*> (memory);
        count = newCount;
        return true;
    }

    void release() noexcept
    {
        if (elements != nullptr)
            ::operator delete (elements, std::align_val_t (alignment));
        elements = nullptr;
        count = 0;
    }

    void zero() noexcept
    {
        if (elements != nullptr)
            std::memset (static_cast<void*> (elements), 0, count * sizeof (T));
    }

    [[nodiscard]] T* data() noexcept { return elements; }
    [[nodiscard]] const T* data() const noexcept { return elements; }
    [[nodiscard]] std::size_t size() const noexcept { return count; }
    [[nodiscard]] bool empty() const noexcept { return count == 0; }

    T& operator[] (std::size_t i) noexcept { return elements[i]; }
    const T& operator[] (std::size_t i) const noexcept { return elements[i]; }

    T* begin() noexcept { return elements; }
    T* end() noexcept { return elements + count; }
    const T* begin() const noexcept { return elements; }
    const T* end() const noexcept { return elements + count; }

private:
    static constexpr std::size_t maxBytes = std::size_t { 1 } << 40;

    T* elements = nullptr;
    std::size_t count = 0;
};
} // namespace zelk::platform
