// The host hands the plug-in its stored state through a stream of its own.
// A host's stream may deliver the bytes in pieces, report counts that do not
// match what it gave, or never end: the plug-in takes the bytes the stream
// gave, no more, each where it belongs, and no more of them than a state can
// hold.

#include "tests/host/HostedKestra.h"
#include "tests/host/StateOutcome.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

/** A host's stream over a state's bytes. It hands them over in pieces of
    at most pieceSize, adds miscount to every count it reports for a read
    that gave bytes (its position moves by the bytes it gave), and tells its
    size only when sized (otherwise the plug-in reads it as a stream of
    unknown length). An endless one gives blanks after the state, for ever.
    Lives on the stack: the reference count never deletes it. */
class HostStream final : public Steinberg::IBStream
    , public Steinberg::ISizeableStream
{
public:
    HostStream (const juce::MemoryBlock& bytesToGive, int32 pieceBytes, int32 countError, bool tellsItsSize, bool givesForEver)
        : bytes (bytesToGive), pieceSize (pieceBytes), miscount (countError), sized (tellsItsSize), endless (givesForEver)
    {
    }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        const auto is = [&iid] (const Steinberg::TUID other)
        { return std::memcmp (iid, other, sizeof (Steinberg::TUID)) == 0; };

        if (is (Steinberg::FUnknown_iid) || is (Steinberg::IBStream_iid))
            *object = static_cast<Steinberg::IBStream*> (this);
        else if (sized && is (Steinberg::ISizeableStream_iid))
            *object = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        ++references;
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto left = endless ? (int64) numBytes : (int64) bytes.getSize() - position;
        const auto given = (int32) std::max<int64> (0, std::min<int64> ({ numBytes, pieceSize, left }));
        const auto fromState = (int32) std::clamp<int64> ((int64) bytes.getSize() - position, 0, given);
        std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + std::min<int64> (position, (int64) bytes.getSize()), (size_t) fromState);
        std::memset (static_cast<char*> (buffer) + fromState, ' ', (size_t) (given - fromState));
        position += given;

        if (numBytesRead != nullptr)
            *numBytesRead = given > 0 ? given + miscount : 0;

        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32*) override { return Steinberg::kNotImplemented; }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                      : (int64) bytes.getSize();
        position = std::clamp<int64> (base + pos, 0, endless ? std::numeric_limits<int64>::max() : (int64) bytes.getSize());

        if (result != nullptr)
            *result = position;

        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.getSize();
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return Steinberg::kNotImplemented; }

private:
    const juce::MemoryBlock& bytes;
    const int32 pieceSize;
    const int32 miscount;
    const bool sized;
    const bool endless;
    int64 position = 0;
    int references = 1;
};

/** "level S" as the plug-in's own state holds it, in dB. */
double levelInState (HostedKestra& k)
{
    return levelInChunk (HostedKestra::pluginChunkOf (k.getState()));
}
} // namespace

TEST (HostStateStream, TheStateIsTakenFromTheBytesTheStreamGave)
{
    constexpr int before = -6;
    constexpr int stored = -30;
    constexpr int32 whole = 1 << 30;

    juce::MemoryBlock defaultChunk;
    {
        HostedKestra k;
        ASSERT_TRUE (k.isLoaded());
        defaultChunk = HostedKestra::pluginChunkOf (k.getState());
    }
    const auto beforeChunk = chunkWithLevel (defaultChunk, before);
    const auto storedChunk = chunkWithLevel (defaultChunk, stored);

    struct Case
    {
        const char* what;
        int32 pieceSize;
        int32 miscount;
        bool sized;
        bool endless;
        StateOutcome outcome;
    };

    const Case cases[] = {
        { "of known size, whole", whole, 0, true, false, StateOutcome::read },
        { "of known size, in pieces of 7 bytes", 7, 0, true, false, StateOutcome::read },
        { "of known size, reporting 1000 bytes more than it gave", whole, 1000, true, false, StateOutcome::read },
        { "of known size, in pieces of 7 bytes, reporting 3 more than each gave", 7, 3, true, false, StateOutcome::read },
        { "of known size, reporting a negative count", whole, -5000, true, false, StateOutcome::unchanged },
        { "of unknown size, in pieces of 7 bytes", 7, 0, false, false, StateOutcome::read },
        { "of unknown size, reporting 5000 bytes more than it gave", whole, 5000, false, false, StateOutcome::read },
        { "of unknown size, in pieces of 7 bytes, reporting 3 more than each gave", 7, 3, false, false, StateOutcome::read },
        // Collected only up to the largest state, then refused: no end to wait for.
        { "of unknown size, without end", whole, 0, false, true, StateOutcome::unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedKestra k;
        ASSERT_TRUE (k.isLoaded());
        k.setPluginChunk (beforeChunk);
        ASSERT_EQ (levelInState (k), before);

        auto* component = k.component();
        ASSERT_NE (component, nullptr);

        HostStream stream (storedChunk, c.pieceSize, c.miscount, c.sized, c.endless);
        component->setState (&stream);
        expectOutcome (c.outcome, levelInState (k), stored, before);
    }
}
} // namespace hosttest
