/*
 * Feeds host state blocks to setStateInformation and checks that malformed or refused ones leave
 * the Mix parameter and the preset path at their defaults, while the well-formed equivalent is
 * applied. Each state is first copied into an exact-size heap buffer. SetUp clears the settings
 * folder, so every test starts from the same files.
 */
#include "processor/Kelvane.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelvane;
using namespace tavric;

namespace
{
    // juce::MemoryBlock turns the hex text into bytes, and the vector holds exactly the decoded
    // size with nothing after it.
    std::vector<char> fromHex (const char* hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return { static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize() };
    }

    // Finds Mix by its display name; the -1 fallback lies outside the normalised 0 to 1 range, so
    // a missing parameter shows up as a failed comparison.
    float mix (Kelvane& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (parameter->getName (50) == "Mix")
                return parameter->getValue();

        return -1.0f;
    }

    class HostStateReading : public ::testing::Test
    {
    protected:
        void SetUp() override { kelvane::testing::clearMakerFolder(); }

        // An exact-size heap copy, so a read past the end is one the address sanitizer sees.
        static void apply (Kelvane& processor, const std::vector<char>& state)
        {
            const auto copy = std::make_unique<char[]> (state.size());
            std::copy (state.begin(), state.end(), copy.get());
            processor.setStateInformation (copy.get(), (int) state.size());
        }
    };
}

TEST_F (HostStateReading, StatesThatBrokeTheXmlReaderChangeNothing)
{
    const char* states[] = {
        // <Kelvane_SETTINGS Mix="0.2"/><!  (read one byte past the text)
        "564332211f0000003c4b656c76616e655f53455454494e4753204d69783d22302e32222f3e3c21",
        // <Kelvane_SETTINGS Mix="0.2"><?p?>x</Kelvane_SETTINGS>  (JUCE's parser never returned)
        "56433221350000003c4b656c76616e655f53455454494e4753204d69783d22302e32223e3c3f703f3e783c2f4b656c76616e655f53455454494e47533e00",
    };

    Kelvane processor;
    const auto before = mix (processor);
    // Mix must not start at 0.2, or an ignored state could not be told apart from an applied one.
    ASSERT_NE (before, 0.2f);

    for (auto* state : states)
    {
        apply (processor, fromHex (state));
        EXPECT_EQ (mix (processor), before) << state;
        EXPECT_EQ (processor.getViewSettings().presetPath, "(Init)") << state;
    }

    // The same element, well formed, is applied.
    apply (processor, fromHex ("564332211d0000003c4b656c76616e655f53455454494e4753204d69783d22302e32222f3e"));
    // The well-formed state differs from the first bad one only in lacking the trailing bytes, so
    // this shows the refusals came from the bad bytes alone.
    EXPECT_FLOAT_EQ (mix (processor), 0.2f);
}

TEST_F (HostStateReading, OverlongUtf8InTheStateIsRefused)
{
    // <Kelvane_SETTINGS Mix="0.2" Preset="/" with the slash as C0 AF/>
    const std::string text = "<Kelvane_SETTINGS Mix=\"0.2\" Preset=\"\xc0\xaf\"/>";
    juce::MemoryBlock state;
    // Built by hand: a four-byte tag, then the text length as a little-endian 32-bit count, then
    // the text with no terminator.
    state.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    state.append (&length, 4);
    state.append (text.data(), text.size());

    Kelvane processor;
    const auto before = mix (processor);
    apply (processor, { static_cast<const char*> (state.getData()), static_cast<const char*> (state.getData()) + state.getSize() });
    EXPECT_EQ (mix (processor), before);
    EXPECT_EQ (processor.getViewSettings().presetPath, "(Init)");
}
