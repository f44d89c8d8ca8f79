/*
 * Tests the built VST3 module through JUCE's hosting layer, from the bundle scan to the parameter
 * list, bus layouts, tail and MIDI flags, audio driven by notes, and state save and restore.
 * Except for the scan, each test loads its own instances with loadVst3 and uses only public
 * AudioProcessor calls, so no state carries from one test to the next. Two helpers read the 48
 * band values, one from what the host shows and one from the XML inside the saved state. Several
 * tests compare those two to prove notes never reach the parameters the host stores.
 */
#include "JuceHostedPlugin.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>


using namespace kelvane::testing;

namespace
{
    // Builds a layout of exactly one input bus and one output bus, so checkBusesLayoutSupported is
    // asked about single-bus pairs only.
    juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }
}

// The scan must yield exactly one description; category is matched with contains because a VST3
// category string can join several sub-categories, such as Fx and Filter, in one text.
TEST (Vst3Host, FindsOneEffectWithMidiInput)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle().getFullPathName());

    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Kelvane");
    EXPECT_EQ (found[0]->manufacturerName, "Ovaltrix");
    EXPECT_EQ (found[0]->version, "1.0.0");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_TRUE (found[0]->category.contains ("Fx"));
    EXPECT_TRUE (found[0]->category.contains ("Filter"));
}

TEST (Vst3Host, SeesTheSeventyParametersInOrder)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    const auto expected = parameterTable();

    // After ours the framework adds its own bypass switch, then hidden
    // controller stand-ins that carry pitch bend and MIDI controllers to us
    // (VST3 has no controller events of its own).
    ASSERT_EQ (parameters.size(), 70 + 1 + 16 * 130);
    // Index 70 is the first slot after our own parameters 0 to 69, where the framework's bypass
    // must sit.
    EXPECT_TRUE (parameters[70]->getName (100).containsIgnoreCase ("bypass"));

    for (int i = 71; i < parameters.size(); ++i)
    {
        ASSERT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC ")) << i;
        ASSERT_FALSE (parameters[i]->isAutomatable()) << i;
    }

    for (int i = 0; i < 70; ++i)
    {
        // The table is indexed in the same order as the host's list. A fresh instance must show
        // each default both as its default value and as its current value and text.
        const auto& row = expected[(size_t) i];
        EXPECT_EQ (parameters[i]->getName (100), row.name) << i;
        EXPECT_NEAR (parameters[i]->getDefaultValue(), row.defaultValue, 1.0e-6f) << row.name;
        EXPECT_NEAR (parameters[i]->getValue(), row.defaultValue, 1.0e-6f) << row.name;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), row.defaultText) << row.name;
    }

    // Texts for values the host picks.
    EXPECT_EQ (parameters[50]->getText (1.0f, 64), "24.0 dB");
    // Texts are asked for fixed normalized values, not current ones, so they test the module's own
    // value-to-text path at the range ends.
    EXPECT_EQ (parameters[58]->getText (0.0f, 64), "100L");
    EXPECT_EQ (parameters[69]->getText (1.0f, 64), "16X");
    EXPECT_EQ (parameters[51]->getNumSteps(), 3);
}

TEST (Vst3Host, AcceptsOnlyTheSupportedLayouts)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;

    // Mono input may go to mono or stereo output, and stereo input only to stereo output. Stereo
    // down to mono is refused.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
}

TEST (Vst3Host, ReportsTailAndMidi)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 5.0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST (Vst3Host, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = loadVst3();
    auto second = loadVst3();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A fixed seed makes the random parameter values, and so any failure, repeatable.
    juce::Random random (99);
    std::vector<float> written;
    juce::StringArray writtenTexts;

    for (int i = 0; i < 70; ++i)
    {
        auto* parameter = first->getParameters()[i];
        parameter->setValueNotifyingHost (random.nextFloat());
        // The value is read back rather than the random number kept, so written holds what the
        // parameter actually stored after any snapping.
        written.push_back (parameter->getValue());
    }

    // Trip Speed's text depends on Trip Sync, so read texts once all are set.
    for (int i = 0; i < 70; ++i)
        writtenTexts.add (first->getParameters()[i]->getCurrentValueAsText());

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // More than 176 bytes means the state carries data past the module's fixed header.
    ASSERT_GT (state.getSize(), 176u);

    second->setStateInformation (state.getData(), (int) state.getSize());

    // The host remembers what it sent; a choice shows what it snapped to.
    for (int i = 0; i < 70; ++i)
    {
        auto* parameter = second->getParameters()[i];
        EXPECT_EQ (parameter->getCurrentValueAsText(), writtenTexts[i]) << parameter->getName (100);

        if (! parameter->isDiscrete())
            EXPECT_NEAR (parameter->getValue(), written[(size_t) i], 1.0e-6f) << parameter->getName (100);
    }
}

TEST (Vst3Host, NotesOpenTheirBandsThroughTheModule)
{
    auto plugin = loadVst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // All bands closed: the bank is silent whatever comes in.
    for (int band = 0; band < 48; ++band)
        plugin->getParameters()[band]->setValueNotifyingHost (0.0f);

    // The bands are closed before prepareToPlay, so the first processed block already runs with
    // them shut.
    plugin->prepareToPlay (48000.0, 256);

    juce::Random random (3);
    // Each call fills both channels with new noise in [-0.5, 0.5), processes one block and clears
    // the MIDI buffer, so a note event reaches only the first of the 40 blocks. It returns channel
    // 0's RMS.
    auto blockRms = [&] (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> block (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);

        plugin->processBlock (block, midi);
        midi.clear();
        return block.getRMSLevel (0, 0, 256);
    };

    juce::MidiBuffer midi;
    float closed = 0.0f, open = 0.0f, released = 0.0f;

    // Only the 40th block's level is kept, after 40 × 256 = 10240 samples (about 0.21 s at 48
    // kHz), so the level has settled.
    for (int i = 0; i < 40; ++i)
        closed = blockRms (midi);

    // A note-on at full velocity must open a band even though every band parameter sits at 0,
    // lifting the RMS above 0.01.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    for (int i = 0; i < 40; ++i)
        open = blockRms (midi);

    midi.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    for (int i = 0; i < 40; ++i)
        released = blockRms (midi);

    plugin->releaseResources();

    EXPECT_LT (closed, 1.0e-4f);
    EXPECT_GT (open, 0.01f);
    EXPECT_LT (released, 1.0e-4f);
}

TEST (Vst3Host, AStateRestoresWhatEveryParameterShowedWhenItWasTaken)
{
    auto plugin = loadVst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    auto& parameters = plugin->getParameters();
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    auto process = [&] (juce::Random& random, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            plugin->processBlock (block, midi);
        }
    };

    // Sixty seeds; even seeds also process audio before saving and after the change, to show that
    // processing never moves what a state restores.
    for (int seed = 1; seed <= 60; ++seed)
    {
        juce::Random random (seed);
        const bool processBetween = seed % 2 == 0;

        for (int i = 0; i < 70; ++i)
            parameters[i]->setValueNotifyingHost (random.nextFloat());

        if (processBetween)
            process (random, 1 + random.nextInt (4));

        // A choice is compared by what it shows: the host keeps the value it sent.
        std::vector<float> shown;
        juce::StringArray shownTexts;
        for (int i = 0; i < 70; ++i)
        {
            shown.push_back (parameters[i]->getValue());
            shownTexts.add (parameters[i]->getCurrentValueAsText());
        }

        juce::MemoryBlock state;
        plugin->getStateInformation (state);

        // The host moves something, maybe plays on, then goes back to the saved state.
        parameters[random.nextInt (70)]->setValueNotifyingHost (random.nextFloat());

        if (processBetween)
            process (random, 1 + random.nextInt (3));

        plugin->setStateInformation (state.getData(), (int) state.getSize());

        for (int i = 0; i < 70; ++i)
        {
            // Parameters with 5 or 3 steps are compared by their text, since the host keeps the
            // raw value it sent; all others are compared by value within 1e-6.
            if (parameters[i]->getNumSteps() == 5 || parameters[i]->getNumSteps() == 3)
                ASSERT_EQ (parameters[i]->getCurrentValueAsText(), shownTexts[i]) << parameters[i]->getName (100) << ", seed " << seed;
            else
                ASSERT_NEAR (parameters[i]->getValue(), shown[(size_t) i], 1.0e-6f) << parameters[i]->getName (100) << ", seed " << seed;
        }

        juce::MemoryBlock again;
        plugin->getStateInformation (again);
        // Saving straight after a restore must give the same bytes, so a restore loses nothing
        // from the saved state.
        ASSERT_EQ (again, state) << "seed " << seed;
    }

    plugin->releaseResources();
}

TEST (Vst3Host, TypedNonNumbersLeaveEveryParameterFiniteAndTheOutputToo)
{
    auto plugin = loadVst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto& parameters = plugin->getParameters();

    for (int i = 0; i < 70; ++i)
    {
        for (const auto* text : { "nan", "-nan", "inf" })
        {
            // Each of the three non-numbers must map to a finite normalized value. Each one is
            // then applied, so every parameter ends on what "inf" gave.
            const float value = parameters[i]->getValueForText (text);
            ASSERT_TRUE (std::isfinite (value)) << parameters[i]->getName (100) << " \"" << text << "\"";
            parameters[i]->setValueNotifyingHost (value);
        }
    }

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int b = 0; b < 8; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, 0.25f * (float) std::sin (0.05 * (b * 256 + i)));

        plugin->processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << "block " << b << ", sample " << i;
    }

    for (int i = 0; i < 70; ++i)
        EXPECT_TRUE (std::isfinite (parameters[i]->getValue())) << parameters[i]->getName (100);

    plugin->releaseResources();
}

TEST (Vst3Host, AStateWhoseElementDiffersOnlyInLetterCaseIsNotApplied)
{
    auto source = loadVst3();
    auto target = loadVst3();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // Index 48 is Mix, which a fresh instance holds at 1.0.
    source->getParameters()[48]->setValueNotifyingHost (0.25f); // Mix
    juce::MemoryBlock state;
    source->getStateInformation (state);

    int replaced = 0;
    const auto edited = editComponentState (state, [&] (juce::MemoryBlock& bytes)
    {
        // Same length, so every size field stays right.
        const std::string from = "Kelvane_SETTINGS", to = "kelvane_settings";
        std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());

        // The search restarts where the replacement ended. The lower-case text never matches from,
        // so the loop moves forward and ends.
        for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at))
        {
            text.replace (at, from.size(), to);
            ++replaced;
        }

        bytes.replaceAll (text.data(), text.size());
    });

    ASSERT_GT (replaced, 0);
    target->setStateInformation (edited.getData(), (int) edited.getSize());
    // The renamed element must be ignored whole, leaving Mix at its default of 1.0.
    EXPECT_FLOAT_EQ (target->getParameters()[48]->getValue(), 1.0f) << "Mix keeps its default";

    target->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (target->getParameters()[48]->getValue(), 0.25f) << "the real tag applies";
}

namespace
{
    // The band values a VST3 host keeps in its saved state.
    std::vector<float> savedBandValues (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        std::vector<float> values;

        editComponentState (state, [&] (juce::MemoryBlock& bytes)
        {
            // Our own state follows JUCE's header: find the marker.
            const auto* data = static_cast<const uint8_t*> (bytes.getData());

            // Scans for the marker word that getXmlFromBinary expects at the start of its data; at
            // + 8 < size leaves room for the marker and the length after it.
            for (size_t at = 0; at + 8 < bytes.getSize(); ++at)
            {
                if (juce::ByteOrder::littleEndianInt (data + at) != 0x21324356)
                    continue;

                if (auto xml = juce::AudioProcessor::getXmlFromBinary (data + at, (int) (bytes.getSize() - at)))
                    for (int b = 1; b <= 48; ++b)
                        values.push_back ((float) xml->getDoubleAttribute ("Band" + juce::String (b), -1.0));

                // Stops at the first marker whether or not its XML parsed. A failed parse leaves
                // values empty, so the comparison fails.
                return;
            }
        });

        return values;
    }

    // The normalized values of parameters 0 to 47, as the host reads them.
    std::vector<float> shownBandValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (int b = 0; b < 48; ++b)
            values.push_back (plugin.getParameters()[b]->getValue());
        return values;
    }
}

// The host shows and saves what the plug-in holds: notes drive the bands'
// levels, never their parameters, in or out of MIDI Mode and across a load
// made while notes play.
TEST (Vst3Host, NotesNeverMakeTheHostAndThePluginDisagree)
{
    auto source = loadVst3();
    auto plugin = loadVst3();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (plugin, nullptr);

    juce::Random random (8);
    for (int b = 0; b < 48; ++b)
        source->getParameters()[b]->setValueNotifyingHost (random.nextFloat());
    // Index 68 is MIDI Mode. The state saved from source therefore loads with MIDI Mode on.
    source->getParameters()[68]->setValueNotifyingHost (1.0f); // MIDI Mode
    juce::MemoryBlock loaded;
    source->getStateInformation (loaded);
    const auto loadedValues = shownBandValues (*source);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);

    // Messages go in at sample 10 of the first block only. The other blocks carry noise alone, so
    // a note keeps sounding across them.
    const auto play = [&] (std::initializer_list<juce::MidiMessage> messages, int blocks)
    {
        for (int k = 0; k < blocks; ++k)
        {
            juce::MidiBuffer midi;
            if (k == 0)
                for (const auto& message : messages)
                    midi.addEvent (message, 10);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);

            plugin->processBlock (block, midi);
        }
    };

    // A fresh instance's band values; held, released and MIDI Mode notes must all leave these
    // unchanged.
    const auto user = shownBandValues (*plugin);
    play ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, 8);
    EXPECT_EQ (shownBandValues (*plugin), user);
    EXPECT_EQ (savedBandValues (*plugin), user) << "a held note";

    play ({ juce::MidiMessage::noteOff (1, 69) }, 8);
    EXPECT_EQ (savedBandValues (*plugin), user) << "a released note";

    plugin->getParameters()[68]->setValueNotifyingHost (1.0f);
    play ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, 8);
    EXPECT_EQ (shownBandValues (*plugin), user);
    EXPECT_EQ (savedBandValues (*plugin), user) << "MIDI Mode";

    // Note 60 is never released, so this state loads while a note still sounds.
    plugin->setStateInformation (loaded.getData(), (int) loaded.getSize());
    play ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90) }, 8);
    EXPECT_EQ (shownBandValues (*plugin), loadedValues);
    EXPECT_EQ (savedBandValues (*plugin), loadedValues) << "a MIDI Mode state loaded while notes play";

    plugin->releaseResources();
}

// Value, text, the value read from that text, and its text agree for every
// parameter, through the module's edit controller.
TEST (Vst3Host, EveryTextReadsBackToTheSameText)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    for (const float sync : { 0.0f, 1.0f })
    {
        // Index 66 is Trip Sync. Both settings are run because Trip Speed's text depends on it.
        plugin->getParameters()[66]->setValueNotifyingHost (sync); // Trip Sync

        for (int index = 0; index < 70; ++index)
        {
            auto* parameter = plugin->getParameters()[index];

            // 201 values from 0 to 1 in steps of 0.005. Only texts are compared, since several
            // values may show the same text.
            for (int step = 0; step <= 200; ++step)
            {
                const float value = (float) step / 200.0f;
                const auto text = parameter->getText (value, 1024);
                EXPECT_EQ (parameter->getText (parameter->getValueForText (text), 1024), text)
                    << parameter->getName (100) << " at " << value;
            }
        }
    }

    // Parameter 6 must read each whole percent typed by hand, from 0% to 100%, back to the same
    // text.
    auto* band = plugin->getParameters()[6];
    for (int percent = 0; percent <= 100; ++percent)
    {
        const auto typed = juce::String (percent) + "%";
        EXPECT_EQ (band->getText (band->getValueForText (typed), 1024), typed);
    }
}
