// The plug-in's identity codes as a host reads them: the manufacturer code
// "VaRn" and the plug-in code "kSra" make the last two words of the VST3
// class ID that hosts key their projects and presets on.

#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace hosttest
{
namespace
{
constexpr std::uint32_t fourCharCode (const char (&code)[5]) noexcept
{
    return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16)
           | (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
}

/** The audio component's class ID as JUCE's VST3 client builds it. */
constexpr std::array<std::uint32_t, 4> componentClassId { 0xABCDEF01u, 0x9182FAEBu, fourCharCode ("VaRn"), fourCharCode ("kSra") };

/** JUCE's VST3 host's hash of a class ID, the description's uniqueId. */
int hostHash (const std::array<std::uint32_t, 4>& words) noexcept
{
    std::uint32_t value = 0;
    for (const auto word : words)
        value = value * 31u + word;
    return static_cast<int> (value);
}

struct PresetHeader : juce::ExtensionsVisitor
{
    juce::MemoryBlock preset;
    void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
};
} // namespace

TEST (HostIdentity, TheCodesVaRnAndkSraAsTheHostReadsThem)
{
    auto& loader = HostedKestra::loader();
    ASSERT_TRUE (loader.isLoaded()) << loader.getError();

    EXPECT_EQ (fourCharCode ("VaRn"), 0x5661526Eu);
    EXPECT_EQ (fourCharCode ("kSra"), 0x6B537261u);
    EXPECT_EQ (loader.getDescription().uniqueId, hostHash (componentClassId));

    // A VST3 preset names the class it belongs to: 32 hexadecimal digits
    // after "VST3" and the version.
    HostedKestra k;
    ASSERT_TRUE (k.isLoaded());
    PresetHeader header;
    k.plugin().getExtensions (header);
    ASSERT_GT (header.preset.getSize(), 40u);
    const auto classId = juce::String (static_cast<const char*> (header.preset.getData()) + 8, 32);
    EXPECT_EQ (classId.toUpperCase(), "ABCDEF019182FAEB5661526E6B537261");
}
} // namespace hosttest
