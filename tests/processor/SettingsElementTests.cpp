/*
 * Tests the processor's settings element and the binary host state built on it. The element holds
 * every parameter, then CircuitView, RingModBands and Version, and the state is a magic number, a
 * length, the text and a closing zero. `setStateInformation` and `restoreHostState` apply a state
 * only when the header, the length and the tag all match exactly, falling back per parameter on
 * bad values. `applySettingsXml` loads presets and pastes, skipping the effect switch and locked
 * parameters. It raises every request even for a foreign element, and announces each applied
 * parameter to the host in a gesture.
 */
#include "ProcessorFixture.h"
#include "KelvaneProbe.h"

#include <cstring>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // Spells out the element a fresh processor writes, in attribute order, to compare byte for
    // byte.
    std::string defaultElementText()
    {
        std::string text = "<Kelvane_SETTINGS";

        // Forty-eight band attributes named Band1 to Band48, each at its default of 0.5.
        for (int band = 1; band <= 48; ++band)
            text += " Band" + std::to_string (band) + "=\"0.5\"";

        return text + " Mix=\"1.0\" Input=\"0.5\" Output=\"0.5\" Shift=\"OFF\" Param24dBOct=\"0.0\""
                      " Resonance=\"0.449999988079071\" TripSpeed=\"0.1800000071525574\" TripShape=\"0.0\""
                      " TripIntensity=\"0.0\" TripToPan=\"0.0\" PanOdd=\"0.5\" PanEven=\"0.5\" BandBypass=\"0.0\""
                      " SoftClip=\"1.0\" DSPBypass=\"1.0\" TripOn=\"1.0\" TripPhase=\"0.0\" RingMod=\"0.0\""
                      " TripSync=\"0.0\" Downsample=\"0.0\" MIDIMode=\"0.0\" Oversampling=\"OFF\""
                      " CircuitView=\"0\" RingModBands=\"0\" Version=\"1.0.0\"";
    }

    // Writes the header in the layout the processor uses: the magic int, the text length, the
    // text, then one zero byte, giving text size plus 9 bytes in all.
    juce::MemoryBlock stateWithText (const std::string& xml)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        return block;
    }

    // A full settings element with one attribute replaced, removed (empty value
    // with remove = true) or added.
    std::string elementWith (Kelvane& processor, const char* attribute, const char* value, bool remove = false)
    {
        // Starting from a reference processor's own element means every other attribute is valid,
        // so each case tests one value alone.
        auto element = processor.createSettingsXml();

        if (remove)
            element->removeAttribute (attribute);
        else
            element->setAttribute (attribute, value);

        return element->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    }

    class SettingsElementTest : public ProcessorTest {};
}

TEST_F (SettingsElementTest, DefaultElementHoldsEveryParameterThenThreeKeys)
{
    Kelvane processor;
    const auto element = processor.createSettingsXml();

    // 48 bands plus 22 other parameters make 70, and CircuitView, RingModBands and Version bring
    // the total to 73.
    EXPECT_EQ (element->getNumAttributes(), 73);
    EXPECT_EQ (element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString(),
               defaultElementText() + "/>");
}

TEST_F (SettingsElementTest, HostStateIsTheElementInBinaryForm)
{
    Kelvane processor;
    processor.getViewSettings().lockedParameters.add ("Mix");
    processor.getViewSettings().lockedParameterList = "Mix";

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The state text is the single-line header, one space, then the element with ParameterLock and
    // Preset after Version.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + defaultElementText()
                           + " ParameterLock=\"Mix\" Preset=\"(Init)\"/>";

    // 4 bytes of magic, 4 of length and 1 closing zero make the 9.
    ASSERT_EQ (state.getSize(), text.size() + 9);
    const auto* bytes = static_cast<const unsigned char*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) text.size());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes + 8), text.size()), text);
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
}

TEST_F (SettingsElementTest, StateRestoresEverythingInAnotherProcessor)
{
    Kelvane source;
    scramble (source);
    // Bits 0, 2 and 47, the lowest and the highest of the 48 band bits, so a mask trimmed to fewer
    // bits would fail.
    source.setRingModBands (0x8000'0000'0005ull);
    KelvaneProbe::circuitView (source) = 3;
    source.getViewSettings().presetPath = "/presets/Bank/Cat/Name.qzp";
    source.getViewSettings().lockedParameterList = "Mix|Band 3";
    source.getViewSettings().lockedParameters = juce::StringArray { "Mix", "Band 3" };

    juce::MemoryBlock state;
    source.getStateInformation (state);

    Kelvane target;
    target.setStateInformation (state.getData(), (int) state.getSize());

    const auto expected = values (source);
    const auto restored = values (target);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (restored[i], expected[i], std::nextafter (expected[i], 2.0f) - expected[i]) << i;

    EXPECT_EQ (target.getRingModBands(), 0x8000'0000'0005ull);
    EXPECT_EQ (KelvaneProbe::circuitView (target), 3);
    EXPECT_EQ (target.getViewSettings().presetPath, "/presets/Bank/Cat/Name.qzp");
    EXPECT_EQ (target.getViewSettings().lockedParameterList, "Mix|Band 3");
    EXPECT_EQ (target.getViewSettings().lockedParameters, (juce::StringArray { "Mix", "Band 3" }));
}

TEST_F (SettingsElementTest, CraftedStatesFallBackPerParameter)
{
    Kelvane reference;

    struct Case
    {
        const char* attribute;
        const char* value;
        bool remove;
        std::function<void (Kelvane&)> check;
    };

    // Each case sets one attribute and names the result: known labels and numbers choose a Shift
    // or Oversampling index, non-finite or out-of-range numbers give the default, text that is not
    // a number reads as 0, and ring-mod masks keep only the 48 band bits.
    const Case cases[] = {
        { "Shift", "+1 ST", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 2); } },
        { "Shift", "-1 ST", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 0); } },
        { "Shift", "0.7", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 2); } },
        { "Shift", "0.2", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 1); } },
        { "Shift", "", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 1); } },
        { "Oversampling", "3X", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), 0); } },
        { "Oversampling", "8X", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), 3); } },
        { "Oversampling", "0.75", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getIndex(), 0); } },
        { "Mix", "nan", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 1.0f); } },
        { "Mix", "-inf", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 1.0f); } },
        { "Mix", "abc", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 0.0f); } },
        { "Mix", "7", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 1.0f); } },
        { "Mix", "0.25e4294967296", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), 1.0f) << "beyond any range: the default"; } },
        { "Band3", "-0.25e4294967296", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().bandLevelParameters[2]->getValue(), 0.5f); } },
        { "Band4", "0.25e-4294967296", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().bandLevelParameters[3]->getValue(), 0.0f); } },
        { "Shift", "9e99999999999", false, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), 2); } },
        { "Band17", "", true, [] (Kelvane& p) { EXPECT_EQ (p.getKelvaneParameters().bandLevelParameters[16]->getValue(), 0.5f); } },
        { "Param24dBOct", "1", false, [] (Kelvane& p) { EXPECT_TRUE (p.getKelvaneParameters().slopeParameter->isOn()); } },
        { "TripOn", "0.3", false, [] (Kelvane& p) { EXPECT_FLOAT_EQ (p.getKelvaneParameters().tripOnParameter->getValue(), 0.3f); } },
        { "RingModBands", "-1", false, [] (Kelvane& p) { EXPECT_EQ (p.getRingModBands(), Kelvane::allBandsMask); } },
        { "RingModBands", "281474976710655", false, [] (Kelvane& p) { EXPECT_EQ (p.getRingModBands(), Kelvane::allBandsMask); } },
        { "RingModBands", "99999999999999999999999999", false, [] (Kelvane& p) { EXPECT_EQ (p.getRingModBands() & ~Kelvane::allBandsMask, 0u); } },
        { "RingModBands", "x", false, [] (Kelvane& p) { EXPECT_EQ (p.getRingModBands(), 0u); } },
        { "CircuitView", "2", false, [] (Kelvane& p) { EXPECT_EQ (KelvaneProbe::circuitView (p), 2); } },
        { "ParameterLock", "Mix|Band 3", false, [] (Kelvane& p) { EXPECT_EQ (p.getViewSettings().lockedParameters, (juce::StringArray { "Mix", "Band 3" })); } },
        { "ParameterLock", "a||b", false, [] (Kelvane& p) { EXPECT_EQ (p.getViewSettings().lockedParameters, (juce::StringArray { "a", "", "b" })); } },
        { "Preset", "/x/y.qzp", false, [] (Kelvane& p) { EXPECT_EQ (p.getViewSettings().presetPath, "/x/y.qzp"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.attribute) + "=" + c.value);
        Kelvane processor;
        // Mix starts at 0.3, so a 1.0 afterwards shows the default was applied rather than the old
        // value kept.
        processor.getKelvaneParameters().mixParameter->setValue (0.3f);
        // The reference processor stays untouched, so each case changes only its one attribute.
        const auto state = stateWithText (elementWith (reference, c.attribute, c.value, c.remove));
        processor.setStateInformation (state.getData(), (int) state.getSize());
        c.check (processor);
    }
}

TEST_F (SettingsElementTest, MalformedStatesChangeNothingAtAll)
{
    Kelvane reference;
    reference.getKelvaneParameters().mixParameter->setValue (0.1f);
    const auto good = elementWith (reference, "Preset", "/changed.qzp");

    std::vector<juce::MemoryBlock> states;
    // An empty block and a block of only 8 bytes are too short to hold a header and text.
    states.push_back (juce::MemoryBlock());
    states.push_back (juce::MemoryBlock ("\x56\x43\x32\x21\x01\x00\x00", 8));
    auto wrongMagic = stateWithText (good);
    // Changing the first byte makes the magic no longer match.
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;
    states.push_back (wrongMagic);
    auto zeroLength = stateWithText (good);
    // The length bytes start at offset 4; zeroing them claims an empty text.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    states.push_back (zeroLength);
    auto hugeLength = stateWithText (good);
    // All four length bytes set claims far more text than the block holds.
    std::memset (static_cast<char*> (hugeLength.getData()) + 4, 0xff, 4);
    states.push_back (hugeLength);
    states.push_back (stateWithText ("not xml"));
    // The header is intact but the text stops halfway, so the XML cannot be parsed.
    states.push_back (stateWithText (good.substr (0, good.size() / 2)));
    // A DOCTYPE in front of an otherwise good element makes the whole state refused.
    states.push_back (stateWithText ("<!DOCTYPE r [<!ENTITY a \"x\">]>" + good));

    for (size_t i = 0; i < states.size(); ++i)
    {
        Kelvane processor;
        processor.getViewSettings().presetPath = "kept";
        takeAllRequests (processor);
        const auto before = values (processor);

        // `restoreHostState` reports the refusal; `setStateInformation`, the host's entry point,
        // is then called with the same bytes to show it changes nothing either.
        EXPECT_FALSE (processor.restoreHostState (states[i].getData(), (int) states[i].getSize())) << i;
        processor.setStateInformation (states[i].getData(), (int) states[i].getSize());

        EXPECT_EQ (values (processor), before) << i;
        EXPECT_EQ (processor.getViewSettings().presetPath, "kept") << i;
        EXPECT_TRUE (hasNoRequests (processor)) << i;
    }
}

// The length field says how long the text is; a state whose length does not
// describe the bytes that follow the header is damaged, whichever way it is off.
TEST_F (SettingsElementTest, ALengthFieldThatDoesNotDescribeTheTextIsRefused)
{
    Kelvane reference;
    reference.getKelvaneParameters().mixParameter->setValue (0.125f);
    const auto good = stateWithText (elementWith (reference, "Preset", "/p.qzp"));
    // The text length is the block size minus the 8 header bytes and the closing zero.
    const auto textLength = (uint32_t) good.getSize() - 9;

    // The state is taken by value, so each case edits its own copy of `good`.
    auto withLength = [] (juce::MemoryBlock state, uint32_t length)
    {
        std::memcpy (static_cast<char*> (state.getData()) + 4, &length, 4);
        return state;
    };

    auto withoutLastByte = [] (juce::MemoryBlock state)
    {
        state.setSize (state.getSize() - 1);
        return state;
    };

    struct Case { const char* name; juce::MemoryBlock state; };
    // Only two layouts are accepted: a length equal to the bytes after the header less the closing
    // zero, or equal to all of them when the zero is absent. Every other value is refused, from
    // zero up to 2^32 - 1.
    const Case refused[] = {
        { "2^32 - 1", withLength (good, 0xffffffffu) },
        { "2^31", withLength (good, 0x80000000u) },
        { "2^31 - 1", withLength (good, 0x7fffffffu) },
        { "2^31 - 16", withLength (good, 0x7ffffff0u) },
        { "one more, taking in the closing zero", withLength (good, textLength + 1) },
        { "two more, one past the end", withLength (good, textLength + 2) },
        { "one less, the text's last byte left over", withLength (good, textLength - 1) },
        { "half, the rest left over", withLength (good, textLength / 2) },
        { "one more without the closing zero, past the end", withLength (withoutLastByte (good), textLength + 1) },
        { "zero", withLength (good, 0) },
    };

    for (const auto& c : refused)
    {
        Kelvane processor;
        processor.getViewSettings().presetPath = "kept";
        takeAllRequests (processor);
        const auto before = values (processor);

        EXPECT_FALSE (processor.restoreHostState (c.state.getData(), (int) c.state.getSize())) << c.name;
        EXPECT_EQ (values (processor), before) << c.name;
        EXPECT_EQ (processor.getViewSettings().presetPath, "kept") << c.name;
        EXPECT_TRUE (hasNoRequests (processor)) << c.name;
    }

    // The text then its closing zero, as every state is written, or the text alone.
    for (const auto& state : { good, withoutLastByte (good) })
    {
        Kelvane processor;
        EXPECT_TRUE (processor.restoreHostState (state.getData(), (int) state.getSize())) << state.getSize();
        EXPECT_EQ (processor.getKelvaneParameters().mixParameter->getValue(), 0.125f);
        EXPECT_EQ (processor.getViewSettings().presetPath, "/p.qzp");
    }
}

TEST_F (SettingsElementTest, AnotherElementChangesNoParameterButRaisesEveryRequest)
{
    Kelvane processor;
    processor.getViewSettings().presetPath = "before";
    processor.getViewSettings().lockedParameterList = "Mix";
    processor.getKelvaneParameters().mixParameter->setValue (0.3f);
    takeAllRequests (processor);
    const auto before = values (processor);

    // A host state with another element is refused whole: the host is told
    // it was not loaded, and nothing changed.
    const auto state = stateWithText ("<Other_SETTINGS Mix=\"0.9\" Preset=\"/other.qzp\" ParameterLock=\"\"/>");
    // The foreign tag is refused before any attribute is read, so its Mix, Preset and empty
    // ParameterLock all go unused.
    EXPECT_FALSE (processor.restoreHostState (state.getData(), (int) state.getSize()));
    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (values (processor), before);
    EXPECT_EQ (processor.getViewSettings().presetPath, "before");
    EXPECT_EQ (processor.getViewSettings().lockedParameterList, "Mix");
    EXPECT_TRUE (hasNoRequests (processor));

    // Presets and pastes of another element still raise every request.
    takeAllRequests (processor);
    // A null element passed as a preset still raises every request.
    processor.applySettingsXml (nullptr, true);
    EXPECT_TRUE (hasAllRequests (processor));

    // The tag is compared letter for letter, for states, presets and pastes alike.
    for (const auto* tag : { "kelvane_SETTINGS", "KELVANE_SETTINGS", "Kelvane_settings" })
    {
        for (const bool asPreset : { false, true })
        {
            juce::XmlElement element (tag);
            element.setAttribute ("Mix", 0.9);
            element.setAttribute ("Band3", 0.1);
            takeAllRequests (processor);
            processor.applySettingsXml (&element, asPreset);

            EXPECT_EQ (values (processor), before) << tag;
            EXPECT_TRUE (hasAllRequests (processor)) << tag;
        }
    }
}

TEST_F (SettingsElementTest, PresetsSkipTheEffectSwitchAndLockedParameters)
{
    Kelvane source;
    source.getKelvaneParameters().dspBypassParameter->setValue (0.0f);
    source.getKelvaneParameters().mixParameter->setValue (0.2f);
    source.getKelvaneParameters().bandLevelParameters[2]->setValue (0.9f);
    source.getKelvaneParameters().resonanceParameter->setValue (0.8f);
    const auto element = source.createSettingsXml();

    Kelvane asPreset;
    // Locks use display names such as "Band 3", while the attribute is Band3.
    asPreset.getViewSettings().lockedParameters = juce::StringArray { "Mix", "Band 3" };
    asPreset.applySettingsXml (element.get(), true);
    EXPECT_EQ (asPreset.getKelvaneParameters().dspBypassParameter->getValue(), 1.0f);
    // Mix and band 3 are locked, so they keep their defaults of 1 and 0.5, while unlocked
    // Resonance takes the source's 0.8.
    EXPECT_EQ (asPreset.getKelvaneParameters().mixParameter->getValue(), 1.0f);
    EXPECT_EQ (asPreset.getKelvaneParameters().bandLevelParameters[2]->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (asPreset.getKelvaneParameters().resonanceParameter->getValue(), 0.8f);

    Kelvane asState;
    asState.getViewSettings().lockedParameters = juce::StringArray { "Mix", "Band 3" };
    // Applied as a state, the same element ignores the locks and restores the effect switch too.
    asState.applySettingsXml (element.get(), false);
    EXPECT_EQ (asState.getKelvaneParameters().dspBypassParameter->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (asState.getKelvaneParameters().mixParameter->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (asState.getKelvaneParameters().bandLevelParameters[2]->getValue(), 0.9f);
}

TEST_F (SettingsElementTest, EveryAppliedParameterIsAnnouncedToTheHostInAGesture)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int changes = 0, begins = 0, ends = 0;
    };

    Kelvane processor;
    Listener listener;
    processor.addListener (&listener);
    const auto element = processor.createSettingsXml();
    // Of the 70 parameter attributes, the effect switch is skipped when applying a preset, so 69
    // parameters each get one begin, one change and one end.
    processor.applySettingsXml (element.get(), true);
    processor.removeListener (&listener);

    EXPECT_EQ (listener.begins, 69);
    EXPECT_EQ (listener.ends, 69);
    EXPECT_EQ (listener.changes, 69);
}
