// What the built VST3 module does with the states a host hands back: damaged
// ones are refused and change nothing, sound ones load whole however the
// host's stream hands them over.

#include "RawVst3Host.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace kelvane::testing;

namespace
{
    // Mix as the processor writes 0.2f back.
    const std::string mixAt02 = "Mix=\"0.200000";

    bool holdsText (const std::vector<uint8_t>& bytes, const std::string& text)
    {
        return std::string (bytes.begin(), bytes.end()).find (text) != std::string::npos;
    }

    std::vector<uint8_t> readTestData (const char* name)
    {
        std::ifstream file (std::string (KELVANE_HOST_TEST_DATA) + "/" + name, std::ios::binary);
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    //==============================================================================
    class RawVst3State : public RawVst3Host
    {
    protected:
        void SetUp() override
        {
            RawVst3Host::SetUp();
            ASSERT_FALSE (HasFatalFailure());

            component = create<Vst::IComponent> (0, Vst::IComponent_iid);
            ASSERT_TRUE (component);
            ASSERT_EQ (component->initialize (nullptr), kResultOk);

            initial = saveState (*component);
            ASSERT_GT (initial.size(), 200u);
            ASSERT_FALSE (holdsText (initial, mixAt02));
        }

        void TearDown() override
        {
            if (component)
                component->terminate();

            component.reset();
            RawVst3Host::TearDown();
        }

        tresult restore (const std::vector<uint8_t>& bytes)
        {
            MemoryStream stream;
            stream.bytes = bytes;
            return component->setState (&stream);
        }

        // The saved state with the processor's XML replaced, JUCE's trailer kept or replaced.
        std::vector<uint8_t> withProcessorText (const std::string& text, std::optional<std::vector<uint8_t>> trailer = {}) const
        {
            return withProcessorBytes (initial, processorStateOf (text), trailer.has_value() ? *trailer : trailerOf (initial));
        }

        // A state that sets Mix to 0.2 and leaves everything else at its default.
        std::vector<uint8_t> soundState() const
        {
            return withProcessorText ("<Kelvane_SETTINGS Mix=\"0.2\" Preset=\"(Init)\"/>");
        }

        static std::vector<uint8_t> presetFile (const std::vector<uint8_t>& componentState)
        {
            return presetFileAround (componentState, expectedClasses[0].classId);
        }

        Ref<Vst::IComponent> component;
        std::vector<uint8_t> initial;
    };
}

//==============================================================================
TEST_F (RawVst3State, ASoundStateLoadsAndReportsSo)
{
    EXPECT_EQ (restore (soundState()), kResultOk);
    EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
}

TEST_F (RawVst3State, DamagedStatesAreRefusedAndChangeNothing)
{
    const auto sound = soundState();

    auto withBigEndian = [] (std::vector<uint8_t> bytes, size_t offset, uint32_t value)
    {
        putBigEndian32 (bytes, offset, value);
        return bytes;
    };

    auto zeros = [] (size_t count) { return std::vector<uint8_t> (count, 0); };

    struct Case { const char* name; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;

    {
        // A header length that leads far past the end.
        auto bytes = bytesOf ("VstW");
        appendBigEndian32 (bytes, 0x40000000u);
        appendLittleEndian (bytes, 0, 4);
        cases.push_back ({ "VstW header length past the end", bytes });
    }
    {
        // A bank whose chunk claims 2 GiB.
        auto bytes = bytesOf ("CcnK");
        auto rest = zeros (152);
        bytes.insert (bytes.end(), rest.begin(), rest.end());
        appendBigEndian32 (bytes, 0x80000000u);
        appendLittleEndian (bytes, 0, 4);
        cases.push_back ({ "chunk size of 2 GiB", bytes });
    }
    {
        // A preset file whose chunk list lies 256 MiB away.
        auto bytes = bytesOf ("VST3");
        auto rest = zeros (36);
        bytes.insert (bytes.end(), rest.begin(), rest.end());
        appendLittleEndian (bytes, 0x10000000u, 4);
        appendLittleEndian (bytes, 0, 4);
        cases.push_back ({ "chunk list offset past the end", bytes });
    }
    {
        // JUCE's trailer claiming a terabyte of private data.
        std::vector<uint8_t> bytes;
        appendLittleEndian (bytes, (uint64_t (1) << 40) + 100, 8);
        append (bytes, "JUCEPrivateData");
        cases.push_back ({ "private data of a terabyte", bytes });
    }

    cases.push_back ({ "sound state, chunk one byte longer than its bytes",
                       withBigEndian (sound, 172, (uint32_t) (sound.size() - 176 + 1)) });
    cases.push_back ({ "sound state, chunk of 4 GiB", withBigEndian (sound, 172, 0xffffffffu) });
    cases.push_back ({ "sound state, header length 2^32 - 1", withBigEndian (sound, 4, 0xffffffffu) });
    cases.push_back ({ "sound state, header length 0x7ffffff8", withBigEndian (sound, 4, 0x7ffffff8u) });
    cases.push_back ({ "sound state, a plain bank instead of a chunk", withBigEndian (sound, 24, fourCC ("FxBk")) });
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "the tag alone", bytesOf ("VstW") });
    cases.push_back ({ "no layout at all", bytesOf ("not a state of any kind") });
    {
        // The trailer's private size takes exactly every byte there is.
        auto bytes = sound;
        const auto sizeAt = bytes.size() - 15 - 8;
        const auto all = (uint64_t) bytes.size();
        for (int b = 0; b < 8; ++b)
            bytes[sizeAt + (size_t) b] = (uint8_t) (all >> (8 * b));
        cases.push_back ({ "private data as long as the whole state", bytes });
    }
    {
        auto file = presetFile (sound);
        const auto listAt = 48 + sound.size();
        auto noEntries = file;
        noEntries[listAt + 4] = 0;
        cases.push_back ({ "preset file with no entries", noEntries });

        auto longComp = file;
        for (int b = 0; b < 8; ++b)
            longComp[listAt + 8 + 12 + (size_t) b] = 0xff;
        cases.push_back ({ "preset file, component chunk of 2^64 - 1 bytes", longComp });

        auto farComp = file;
        for (int b = 0; b < 8; ++b)
            farComp[listAt + 8 + 4 + (size_t) b] = 0xff;
        cases.push_back ({ "preset file, component chunk at 2^64 - 1", farComp });

        auto notVstW = file;
        notVstW[48] = 'X';
        cases.push_back ({ "preset file, component chunk of no known layout", notVstW });

        auto cut = file;
        cut.resize (cut.size() - 1);
        cases.push_back ({ "preset file cut short in its list", cut });

        auto farList = file;
        farList[44] = 0x01;
        cases.push_back ({ "preset file, chunk list 4 GiB further than its low half says", farList });
    }

    {
        // JUCE's private data is its ValueTree in binary form; these counts
        // would have its reader spin for minutes or allocate gigabytes.
        const auto mix = std::string ("<Kelvane_SETTINGS Mix=\"0.2\" Preset=\"(Init)\"/>");
        auto tree = [] (std::vector<uint8_t> counts)
        {
            auto bytes = bytesOf (std::string ("JUCEPrivateData") + '\0');
            bytes.insert (bytes.end(), counts.begin(), counts.end());
            return bytes;
        };

        cases.push_back ({ "private data with two billion properties",
                           withProcessorText (mix, trailerWith (tree ({ 0x04, 0xff, 0xff, 0xff, 0x7f, 0x00 }))) });
        cases.push_back ({ "private data with two billion children",
                           withProcessorText (mix, trailerWith (tree ({ 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f }))) });
        cases.push_back ({ "private data with a string past its end",
                           withProcessorText (mix, trailerWith (tree ({ 0x01, 0x01, 'B', 0, 0x04, 0xff, 0xff, 0xff, 0x7f, 0x05, 0x00 }))) });
        cases.push_back ({ "private data without its name", withProcessorText (mix, trailerWith ({ 0x00, 0x00, 0x00 })) });

        // A length whose four bytes pass an int's range: JUCE reads +1 where
        // a wider reading sees an empty value, and from there the two part
        // ways into an array of two billion values.
        cases.push_back ({ "private data with a length past an int",
                           withProcessorText (mix, trailerWith (tree ({ 0x01, 0x02, 'B', 0, 0x84, 0xff, 0xff, 0xff, 0xff,
                                                                        0x07, 0x04, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00 }))) });

        // Trees inside trees, deeper than any JUCE writes.
        std::vector<uint8_t> nested { 0x00, 0x01, 0x01 };
        for (int depth = 0; depth < 40; ++depth)
            for (uint8_t b : { uint8_t ('T'), uint8_t (0), uint8_t (0x00), uint8_t (0x01), uint8_t (0x01) })
                nested.push_back (b);
        nested.push_back ('T');
        nested.push_back (0);
        nested.push_back (0x00);
        nested.push_back (0x00);
        cases.push_back ({ "private data nested 40 deep", withProcessorText (mix, trailerWith (tree (nested))) });
        cases.push_back ({ "private data with bytes after the tree",
                           withProcessorText (mix, trailerWith (tree ({ 0x00, 0x00, 0x00 }))) });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (restore (c.bytes), kResultFalse);
        EXPECT_EQ (saveState (*component), initial);
    }
}

TEST_F (RawVst3State, EveryTruncationOfASoundStateIsRefused)
{
    const auto sound = soundState();

    for (size_t length = 0; length < sound.size(); ++length)
    {
        const std::vector<uint8_t> cut (sound.begin(), sound.begin() + (std::ptrdiff_t) length);

        if (restore (cut) != kResultFalse)
            ADD_FAILURE() << "accepted the first " << length << " of " << sound.size() << " bytes";
    }

    EXPECT_EQ (saveState (*component), initial);
}

TEST_F (RawVst3State, AHeaderOfAnyLengthIsReadWhereverTheBankLands)
{
    // A longer VstW header puts the bank, and every number in it, at offsets
    // that are not multiples of four.
    const auto sound = soundState();

    for (uint32_t extra : { 1u, 2u, 3u, 5u })
    {
        SCOPED_TRACE (extra);
        std::vector<uint8_t> state (sound.begin(), sound.begin() + 16);
        putBigEndian32 (state, 4, 8 + extra);
        state.insert (state.end(), extra, 0);
        state.insert (state.end(), sound.begin() + 16, sound.end());

        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (state), kResultOk);
        EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
    }
}

TEST_F (RawVst3State, WellFormedPrivateDataLoadsWithTheState)
{
    // What JUCE writes: its tree with the one property "Bypass", here true.
    auto privateData = bytesOf (std::string ("JUCEPrivateData") + '\0' + "\x01\x01" + "Bypass" + '\0' + "\x01\x01\x02" + '\0');
    const auto state = withProcessorText ("<Kelvane_SETTINGS Mix=\"0.2\" Preset=\"(Init)\"/>", trailerWith (privateData));

    EXPECT_EQ (restore (state), kResultOk);
    const auto after = saveState (*component);
    EXPECT_TRUE (holdsText (after, mixAt02));
    EXPECT_EQ (bigEndian32 (after, 12), 1u);
}

TEST_F (RawVst3State, APresetFileBodyLoads)
{
    EXPECT_EQ (restore (presetFile (soundState())), kResultOk);
    EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
}

TEST_F (RawVst3State, AProcessorStateTheProcessorRefusesIsReportedAsRefused)
{
    const char* const texts[] = {
        "<Kelvane_SETTINGS Mix=\"0.2\"",             // cut short
        "<Other_SETTINGS Mix=\"0.2\"/>",             // another product's
        "<!DOCTYPE x [<!ENTITY a \"b\">]><Kelvane_SETTINGS Mix=\"0.2\"/>",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (restore (withProcessorText (text)), kResultFalse);
        EXPECT_FALSE (holdsText (saveState (*component), mixAt02));
    }
}

TEST_F (RawVst3State, StatesArrivingInPiecesLoadWhole)
{
    const auto sound = soundState();

    for (bool reportsSize : { true, false })
        for (int32 piece : { 1, 2, 1000, 4096, 1 << 20 })
        {
            SCOPED_TRACE (::testing::Message() << "pieces of " << piece << (reportsSize ? ", sized" : ", size unknown"));
            ASSERT_EQ (restore (initial), kResultOk);
            ASSERT_FALSE (holdsText (saveState (*component), mixAt02));

            HostStream stream (sound, piece, reportsSize);
            EXPECT_EQ (component->setState (&stream), kResultOk);
            EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
        }
}

//==============================================================================
// Every size inside a state must describe bytes that are there, and the sizes
// that describe the same bytes must agree.
TEST_F (RawVst3State, SizesThatDoNotDescribeTheirBytesAreRefused)
{
    const auto sound = soundState();
    const auto chunkSize = bigEndian32 (sound, 172);
    const auto textLength = littleEndian32 (sound, 180);

    auto withBigEndian = [] (std::vector<uint8_t> bytes, size_t offset, uint32_t value)
    {
        putBigEndian32 (bytes, offset, value);
        return bytes;
    };

    auto withLittleEndian = [] (std::vector<uint8_t> bytes, size_t offset, uint32_t value)
    {
        for (int b = 0; b < 4; ++b)
            bytes[offset + (size_t) b] = (uint8_t) (value >> (8 * b));
        return bytes;
    };

    struct Case { std::string name; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;

    // The bank's own size, which counts its chunk and the 152 bytes before it.
    for (const uint32_t bankSize : { 0xffffffffu, 0x7fffffffu, chunkSize + 151, chunkSize + 153, chunkSize, 0u })
        cases.push_back ({ "bank size " + std::to_string (bankSize) + " for a chunk of " + std::to_string (chunkSize),
                           withBigEndian (sound, 20, bankSize) });

    // The processor's text length, inside the chunk.
    for (const uint32_t length : { 0xffffffffu, 0x80000000u, 0x7fffffffu, textLength + 1, textLength + 2, textLength - 1, 0u })
        cases.push_back ({ "text length " + std::to_string (length) + " for " + std::to_string (textLength),
                           withLittleEndian (sound, 180, length) });

    // The same in the processor's part alone, without the module's header.
    const std::vector<uint8_t> bare (sound.begin() + 176, sound.end());
    for (const uint32_t length : { 0xffffffffu, 0x7fffffffu, textLength + 1, textLength - 1 })
        cases.push_back ({ "without the header, text length " + std::to_string (length), withLittleEndian (bare, 4, length) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (c.bytes), kResultFalse);
        EXPECT_EQ (saveState (*component), initial);
    }

    // The sound ones, both ways, do load.
    for (const auto* state : { &sound, &bare })
    {
        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (*state), kResultOk) << state->size();
        EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
    }
}

// Sizes that fit the whole state but not the bytes left where they stand: a
// private-data size larger than what is left inside the trailer, a preset's
// component entry whose offset plus length runs past the file's end.
TEST_F (RawVst3State, SizesThatFitOnlyTheWholeStateAreRefused)
{
    const auto sound = soundState();
    const std::vector<uint8_t> bare (sound.begin() + 176, sound.end());

    struct Case { std::string name; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;

    // JUCE's trailer: [state][8 zero bytes][private data][its size, 8 bytes]["JUCEPrivateData"].
    // A size of k more than what is left after the trailer's 31 bytes of its own.
    auto withPrivateSize = [] (std::vector<uint8_t> bytes, uint64_t privateSize)
    {
        const auto sizeAt = bytes.size() - 15 - 8;
        for (int b = 0; b < 8; ++b)
            bytes[sizeAt + (size_t) b] = (uint8_t) (privateSize >> (8 * b));
        return bytes;
    };

    const auto chunk = (uint64_t) (sound.size() - 176);
    for (uint64_t k = 1; k <= 31; ++k)
    {
        cases.push_back ({ "private size " + std::to_string (k) + " past what is left",
                           withPrivateSize (sound, chunk - 31 + k) });
        cases.push_back ({ "without the header, private size " + std::to_string (k) + " past what is left",
                           withPrivateSize (bare, (uint64_t) bare.size() - 31 + k) });
    }

    // A .vstpreset body: [48-byte header naming the list's offset][component state]["List", count, entries of 20 bytes].
    const auto file = presetFile (sound);
    const auto entryAt = 48 + sound.size() + 8;

    auto withComp = [] (std::vector<uint8_t> bytes, size_t at, uint64_t offset, uint64_t length)
    {
        for (int b = 0; b < 8; ++b)
        {
            bytes[at + 4 + (size_t) b] = (uint8_t) (offset >> (8 * b));
            bytes[at + 12 + (size_t) b] = (uint8_t) (length >> (8 * b));
        }
        return bytes;
    };

    cases.push_back ({ "component as long as the whole file", withComp (file, entryAt, 48, file.size()) });
    cases.push_back ({ "component one byte past the file's end", withComp (file, entryAt, 48, file.size() - 48 + 1) });

    // The component's bytes last in the file, after the list.
    std::vector<uint8_t> last (file.begin(), file.begin() + 48);
    for (int b = 0; b < 8; ++b)
        last[40 + (size_t) b] = (uint8_t) (uint64_t (48) >> (8 * b));
    last.insert (last.end(), file.begin() + (std::ptrdiff_t) (entryAt - 8), file.end());
    const auto componentAt = (uint64_t) last.size();
    last.insert (last.end(), sound.begin(), sound.end());

    cases.push_back ({ "component last, one byte past the file's end", withComp (last, 56, componentAt, sound.size() + 1) });
    cases.push_back ({ "component last, as long as the whole file", withComp (last, 56, componentAt, last.size()) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (c.bytes), kResultFalse);
        EXPECT_EQ (saveState (*component), initial);
    }

    // The same layouts with their sizes right do load.
    for (const auto* state : { &file, &bare })
    {
        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (*state), kResultOk) << state->size();
        EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
    }

    ASSERT_EQ (restore (initial), kResultOk);
    EXPECT_EQ (restore (withComp (last, 56, componentAt, sound.size())), kResultOk);
    EXPECT_TRUE (holdsText (saveState (*component), mixAt02));
}

// A state the module saved before its sizes were checked (a project made
// then): loads, and saves again to the byte, whole or inside a preset file.
TEST_F (RawVst3State, AStateSavedByAnEarlierBuildLoadsAndSavesToTheByte)
{
    const auto saved = readTestData ("vst3-state-1.0.0.bin");
    ASSERT_GT (saved.size(), 1000u);

    for (const auto& state : { saved, presetFile (saved) })
    {
        ASSERT_EQ (restore (initial), kResultOk);
        EXPECT_EQ (restore (state), kResultOk);

        const auto after = saveState (*component);
        EXPECT_EQ (after, saved);
        EXPECT_TRUE (holdsText (after, mixAt02));
        EXPECT_TRUE (holdsText (after, "ParameterLock=\"Mix|Band 3\" Preset=\"/Bank/Category/A.qzp\""));
        EXPECT_EQ (bigEndian32 (after, 12), 1u) << "bypassed, as saved";
    }
}
