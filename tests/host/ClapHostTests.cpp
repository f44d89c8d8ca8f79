// The built CLAP module, loaded and driven by a small host of our own.

#include "ClapHost.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>

using namespace kelvane::testing;

namespace
{
    // The only id the factory accepts; the wrong-id test shows that a changed case, a trailing
    // space or a shortened copy of it all create nothing.
    constexpr const char* ourId = "com.Ovaltrix.Kelvane";

    // Derives a parameter id the way the plug-in is expected to: the name with every space
    // removed, hashed by juce::String and cast to clap_id. "Band 1" and "Band1" therefore share an
    // id, and the distinct-id check over all 70 parameters guards against two names colliding.
    clap_id expectedId (const juce::String& name)
    {
        return (clap_id) juce::String (name.removeCharacters (" ")).hashCode();
    }

    // Gives n samples drawn uniformly from -0.5 to 0.5. A generator seeded with a fixed value
    // gives the same samples on every run, and the transport test relies on that to compare two
    // renders sample by sample.
    std::vector<float> noise (std::mt19937& random, size_t n)
    {
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        std::vector<float> samples (n);

        for (auto& s : samples)
            s = distribution (random);

        return samples;
    }

    // Processes blocks of noise and gives the output level of the last one.
    double runBlocks (const clap_plugin_t* plugin, StereoBlock& block, InputEvents& events, int count, std::mt19937& random)
    {
        // The plug-in's output events are collected here only because block.run needs somewhere to
        // put them; none are read.
        OutputEvents sent;

        for (int b = 0; b < count; ++b)
        {
            // Each block gets fresh noise. The assignment replaces each vector's storage, so the
            // input pointers are set again below. Without that they would point at the buffers
            // that were just freed.
            block.left = noise (random, block.left.size());
            block.right = noise (random, block.right.size());
            block.inputs[0] = block.left.data();
            block.inputs[1] = block.right.data();

            // A status other than continue ends the run early with -1.0, which no real RMS level
            // can be.
            if (block.run (plugin, events, sent) != CLAP_PROCESS_CONTINUE)
                return -1.0;

            // The events are cleared after the first block, so parameter changes and notes queued
            // by the caller reach the plug-in once, at the start of the run, and later blocks
            // carry no events.
            events.clear();
        }

        // Only the last block is measured, so the level shows where the sound has settled. For
        // example, 40 blocks of 256 frames at 48 kHz is about 213 ms, which leaves time for bands
        // to open or close.
        return block.outputRms();
    }

    // Lists this process's threads by their ids under /proc/self/task, a Linux path. The "." and
    // ".." entries are skipped. If the folder cannot be opened the set is empty.
    std::set<std::string> threadIds()
    {
        std::set<std::string> ids;

        if (auto* folder = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (folder))
                if (entry->d_name[0] != '.')
                    ids.insert (entry->d_name);

            closedir (folder);
        }

        return ids;
    }
}

//==============================================================================
TEST (ClapEntry, DeclaresItsVersionAndOffersOnlyThePluginFactory)
{
    // Loading the module also runs init on its entry; the test checks that init succeeded before
    // looking at anything else.
    ClapModule module;
    ASSERT_NE (module.entry, nullptr);
    ASSERT_TRUE (module.initialised);

    // The entry declares CLAP version 1.2.7, and the descriptor below declares the same.
    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_EQ (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->clap_version.revision, 7u);

    // Any path at all; init ignores it.
    EXPECT_TRUE (module.entry->init ("/no/such/folder/Other.clap"));

    // The lookup needs an exact match. The list that follows shows that a trailing space, capital
    // letters, an empty name or another factory's id all return null.
    EXPECT_NE (module.entry->get_factory ("clap.plugin-factory"), nullptr);

    for (const char* other : { "clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1", "clap.plugin-factory ", "", "CLAP.PLUGIN-FACTORY" })
        EXPECT_EQ (module.entry->get_factory (other), nullptr) << other;

    // A null factory id is answered with null.
    EXPECT_EQ (module.entry->get_factory (nullptr), nullptr);
}

TEST (ClapEntry, TheOneDescriptorCarriesEveryField)
{
    ClapModule module;
    ASSERT_NE (module.factory, nullptr);
    // A single plug-in, so index 0 is the only valid descriptor index. The loop below checks
    // indexes up to the largest uint32_t.
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);

    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (descriptor, nullptr);

    // There is one plug-in: no descriptor past it.
    for (uint32_t index : { 1u, 5u, 1000u, 0xffffffffu })
        EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, index), nullptr) << index;

    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 7u);
    EXPECT_STREQ (descriptor->id, ourId);
    EXPECT_STREQ (descriptor->name, "Kelvane");
    EXPECT_STREQ (descriptor->vendor, "Ovaltrix");
    EXPECT_STREQ (descriptor->url, "");
    // Both help links come from a build-time definition, while the plain url and the description
    // are empty strings rather than null.
    EXPECT_STREQ (descriptor->manual_url, KELVANE_MAKER_WEBSITE);
    EXPECT_STREQ (descriptor->support_url, KELVANE_MAKER_WEBSITE);
    EXPECT_STREQ (descriptor->version, "1.0.0");
    EXPECT_STREQ (descriptor->description, "");
    // The feature list ends with a null pointer after its single entry, which is how a host finds
    // where the list ends.
    ASSERT_NE (descriptor->features, nullptr);
    EXPECT_STREQ (descriptor->features[0], "audio-effect");
    EXPECT_EQ (descriptor->features[1], nullptr);
}

// The factory may not call the host back, and scanners read standard output:
// a wrong id gets null and nothing else, whatever the host offers.
TEST (ClapEntry, AWrongIdCreatesNothingAndCallsNothing)
{
    ClapModule module;
    // Three hosts: one offering everything, one that answers no extension, and one with no query
    // function at all. A wrong id must cause no call to any of them.
    ClapTestHost host, hostWithoutExtensions (HostOffers::none()), hostWithoutQuery ({}, false);
    ASSERT_NE (module.factory, nullptr);

    // The last case pairs the right id with no host at all, and that too must create nothing.
    struct Case { const char* id; ClapTestHost* host; };
    const Case cases[] = {
        { "com.Ovaltrix.Other", &host },
        { "com.ovaltrix.kelvane", &host },
        { "com.Ovaltrix.Kelvane ", &host },
        { "com.Ovaltrix.Kelvan", &host },
        { "", &host },
        { nullptr, &host },
        { "com.Ovaltrix.Other", &hostWithoutExtensions },
        { "com.Ovaltrix.Other", &hostWithoutQuery },
        { ourId, nullptr },
    };

    for (const auto& c : cases)
    {
        // The id is turned into a printable string first, because streaming a null char pointer
        // into a failure message is not allowed.
        const std::string shown = c.id != nullptr ? c.id : "(null)";
        ::testing::internal::CaptureStdout();
        // Standard output is captured around each create, since a scanner reading the host's
        // output would take any stray print as part of what it is scanning.
        const auto* plugin = module.factory->create_plugin (module.factory, c.host != nullptr ? c.host->get() : nullptr, c.id);
        const auto printed = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ (plugin, nullptr) << shown;
        EXPECT_EQ (printed, "") << shown;
    }

    for (auto* h : { &host, &hostWithoutExtensions, &hostWithoutQuery })
    {
        // calls() records every host function the plug-in invoked; it must stay empty for all
        // three hosts, as must the host's log.
        EXPECT_EQ (h->calls(), std::vector<std::string> {});
        EXPECT_TRUE (h->logged.empty());
    }

    // The right id makes an instance, still without a call to the host
    // before init; and says nothing anywhere.
    ::testing::internal::CaptureStdout();
    // With the right id, creating the instance still makes no host call; only init, called next,
    // may use the host.
    const auto* plugin = module.factory->create_plugin (module.factory, host.get(), ourId);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (host.calls(), std::vector<std::string> {});
    EXPECT_TRUE (plugin->init (plugin));
    plugin->destroy (plugin);
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE (host.logged.empty());
}

TEST (ClapEntry, EachCreateGivesAnInstanceOfItsOwn)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance first (module, host), second (module, host);
    ASSERT_NE (first.plugin, nullptr);
    ASSERT_NE (second.plugin, nullptr);
    EXPECT_NE (first.plugin, second.plugin);
    EXPECT_STREQ (first.plugin->desc->id, ourId);

    // Setting Mix on the first instance alone shows the two instances keep separate state. The
    // second keeps Mix's default of 1.0, the same default the parameter table below lists.
    const auto mix = expectedId ("Mix");
    InputEvents events;
    events.parameter (0, mix, 0.25);
    first.flush (events);

    EXPECT_DOUBLE_EQ (first.value (mix), 0.25);
    EXPECT_DOUBLE_EQ (second.value (mix), 1.0);
}

//==============================================================================
TEST (ClapPorts, OneStereoMainPortEachWayAndOneNoteInput)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.plugin, nullptr);

    const auto* audio = instance.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);

    for (bool isInput : { true, false })
    {
        // Exactly one port in each direction. It is stereo and flagged main, and index 1 is
        // refused for both directions.
        ASSERT_EQ (audio->count (instance.plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (audio->get (instance.plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_FALSE (audio->get (instance.plugin, 1, isInput, &info));
    }

    const auto* notes = instance.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    // Note ports exist only on the input side. A request for index 0 on the output side fails just
    // as an index past the end does.
    EXPECT_EQ (notes->count (instance.plugin, false), 0u);
    ASSERT_EQ (notes->count (instance.plugin, true), 1u);

    clap_note_port_info_t info {};
    ASSERT_TRUE (notes->get (instance.plugin, 0, true, &info));
    // The input port takes both CLAP notes and MIDI, and prefers CLAP; the processing test sends
    // notes in both dialects.
    EXPECT_EQ (info.supported_dialects, (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (info.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);
    EXPECT_FALSE (notes->get (instance.plugin, 1, true, &info));
    EXPECT_FALSE (notes->get (instance.plugin, 0, false, &info));
}

//==============================================================================
TEST (ClapParameters, SeventyInHostOrderWithJuceIdsNamesDefaultsAndTexts)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);

    // The reference table gives names and default texts in the order the host must see. Row i is
    // compared with parameter index i.
    const auto rows = parameterTable();
    ASSERT_EQ (instance.params->count (instance.plugin), 70u);

    std::set<clap_id> distinct;

    for (uint32_t i = 0; i < 70; ++i)
    {
        const auto& row = rows[i];
        const auto info = instance.info (i);
        distinct.insert (info.id);

        EXPECT_EQ (info.id, expectedId (row.name)) << row.name;
        EXPECT_EQ (juce::String (info.name), row.name);
        // Every parameter is automatable and none is marked as bypass, not even the one named
        // DSPBypass at index 62.
        EXPECT_EQ (info.flags & CLAP_PARAM_IS_AUTOMATABLE, (uint32_t) CLAP_PARAM_IS_AUTOMATABLE) << row.name;
        EXPECT_EQ (info.flags & CLAP_PARAM_IS_BYPASS, 0u) << row.name;
        EXPECT_EQ (info.cookie, nullptr);
        // A fresh instance's current value must equal the default it reports, and that default
        // must show the table's default text.
        EXPECT_DOUBLE_EQ (info.default_value, instance.value (info.id)) << row.name;
        EXPECT_EQ (juce::String (instance.text (info.id, info.default_value)), row.defaultText) << row.name;
    }

    EXPECT_EQ (distinct.size(), 70u);

    clap_param_info_t info {};
    // Index 70 is one past the last parameter and is refused.
    EXPECT_FALSE (instance.params->get_info (instance.plugin, 70, &info));
}

TEST (ClapParameters, ContinuousOnesRunFromZeroToOneAndSteppedOnesOverTheirSteps)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);

    struct Case { uint32_t index; const char* name; bool stepped; double maximum; double defaultValue; };
    // Continuous parameters run from 0 to 1. Stepped ones run from 0 to their step count, so Shift
    // has three values (0, 1, 2) and Oversampling has five (0 to 4).
    const Case cases[] = {
        { 0, "Band 1", false, 1.0, 0.5 },
        { 47, "Band 48", false, 1.0, 0.5 },
        { 48, "Mix", false, 1.0, 1.0 },
        { 51, "Shift", true, 2.0, 1.0 },
        { 52, "24 dB Oct", true, 1.0, 0.0 },
        { 62, "DSPBypass", true, 1.0, 1.0 },
        { 69, "Oversampling", true, 4.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto info = instance.info (c.index);
        EXPECT_STREQ (info.name, c.name);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, c.stepped) << c.name;
        EXPECT_EQ (info.min_value, 0.0) << c.name;
        EXPECT_EQ (info.max_value, c.maximum) << c.name;
        EXPECT_DOUBLE_EQ (info.default_value, c.defaultValue) << c.name;
    }

    // Every step of a choice is reachable and shows its own text.
    const auto oversampling = expectedId ("Oversampling");
    // Each of Oversampling's five values has its own text. Value 2.0 shows "4X", which other tests
    // use to switch to that setting.
    const char* texts[] = { "OFF", "2X", "4X", "8X", "16X" };

    for (int step = 0; step <= 4; ++step)
        EXPECT_EQ (instance.text (oversampling, step), texts[step]);

    const auto shift = expectedId ("Shift");
    // Shift's ends show as "-1 ST" and "+1 ST", the two values on either side of its default of
    // 1.0.
    EXPECT_EQ (instance.text (shift, 0.0), "-1 ST");
    EXPECT_EQ (instance.text (shift, 2.0), "+1 ST");
}

TEST (ClapParameters, TextsAlwaysEndWithAZeroAndBadAsksAreRefused)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);
    const auto input = expectedId ("Input");

    // "24.0 dB" in buffers from one byte up.
    const std::string full = "24.0 dB";

    for (uint32_t size : { 1u, 2u, 3u, 7u, 8u, 9u, 256u })
    {
        // The buffer has four extra bytes, all 'x', so a byte written at index size shows a write
        // past the length the plug-in was given.
        std::vector<char> display (size + 4, 'x');
        ASSERT_TRUE (instance.params->value_to_text (instance.plugin, input, 1.0, display.data(), size)) << size;
        // The text is cut to fit and always ends with a zero. With size 1 only the zero fits, so
        // the text is empty; sizes 8 and above hold all seven characters of "24.0 dB".
        EXPECT_EQ (std::string (display.data()), full.substr (0, size - 1)) << size;
        EXPECT_EQ (display[size], 'x') << "wrote past the buffer, size " << size;
    }

    char display[64];
    // Refused: a zero-length buffer, a null buffer, a value that is not a number, and an id that
    // belongs to no parameter.
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, input, 0.5, display, 0));
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, input, 0.5, nullptr, 64));
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, input, std::nan (""), display, 64));
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, 12345, 0.5, display, 64));

    // Beyond the range, a text for the range's end.
    EXPECT_EQ (instance.text (input, 1.0e300), "24.0 dB");
    EXPECT_EQ (instance.text (input, -HUGE_VAL), instance.text (input, 0.0));

    double value = -1.0;
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, input, nullptr, &value));
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, 12345, "1", &value));
    EXPECT_FALSE (instance.params->get_value (instance.plugin, 12345, &value));
}

TEST (ClapParameters, TextsReadBackToTheirValues)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);

    struct Case { const char* name; const char* text; double expected; };
    // Texts are parsed in each parameter's own units. "0.0 dB" for Input gives 0.5, the middle of
    // its range, since 1.0 shows "24.0 dB"; "8X" gives step 3; lowercase "off" is accepted too.
    const Case cases[] = {
        { "Mix", "25%", 0.25 },
        { "Oversampling", "8X", 3.0 },
        { "Shift", "+1 ST", 2.0 },
        { "Trip On", "off", 0.0 },
        { "Input", "0.0 dB", 0.5 },
    };

    for (const auto& c : cases)
    {
        double value = -1.0;
        ASSERT_TRUE (instance.params->text_to_value (instance.plugin, expectedId (c.name), c.text, &value)) << c.name;
        EXPECT_NEAR (value, c.expected, 1.0e-4) << c.name;
    }
}

TEST (ClapParameters, HostValuesBeyondTheRangeClampAndNotANumberChangesNothing)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);

    const auto mix = expectedId ("Mix"), oversampling = expectedId ("Oversampling");
    InputEvents events;
    // These starting values are chosen so that every case below moves both parameters away from
    // them, except the NaN case, which must leave them as they are.
    events.parameter (0, mix, 0.3);
    events.parameter (0, oversampling, 2.0);
    instance.flush (events);

    struct Case { double sent; double mixAfter; double oversamplingAfter; };
    // NaN leaves both values unchanged. Infinite or huge values clamp to the ends. 2.6 clamps Mix
    // to 1.0 but rounds Oversampling, a stepped parameter, to 3.
    const Case cases[] = {
        { std::nan (""), 0.3, 2.0 },
        { HUGE_VAL, 1.0, 4.0 },
        { 1.0e300, 1.0, 4.0 },
        { -1.0e300, 0.0, 0.0 },
        { 2.6, 1.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        InputEvents reset, change;
        // Each case starts from the same values, so a result cannot depend on the case before it.
        reset.parameter (0, mix, 0.3);
        reset.parameter (0, oversampling, 2.0);
        instance.flush (reset);

        change.parameter (0, mix, c.sent);
        change.parameter (0, oversampling, c.sent);
        change.parameter (0, 12345, c.sent); // not ours: ignored
        instance.flush (change);

        EXPECT_NEAR (instance.value (mix), c.mixAfter, 1.0e-6) << c.sent;
        EXPECT_DOUBLE_EQ (instance.value (oversampling), c.oversamplingAfter) << c.sent;
    }
}

//==============================================================================
TEST (ClapProcess, NotesAndParameterEventsOnAnAudioThread)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_TRUE (instance.activate (48000.0, 256));

    // Both note dialects, each in its own run.
    for (bool midiDialect : { false, true })
    {
        // These are written by the audio thread and read only after the join. -1.0 marks a level
        // that was never measured.
        double closed = -1.0, open = -1.0, released = -1.0;
        bool started = false;

        std::thread audio ([&]
        {
            std::mt19937 random (3);
            StereoBlock block (256);
            InputEvents events;
            // start_processing is called on the audio thread, as a host would call it.
            started = instance.plugin->start_processing (instance.plugin);

            // Every band closed, by parameter events in the first block.
            for (int band = 1; band <= 48; ++band)
                events.parameter (0, expectedId ("Band " + juce::String (band)), 0.0);

            // With every band at 0, the noise must come out almost silent: the last block's RMS
            // must be below 1e-4.
            closed = runBlocks (instance.plugin, block, events, 40, random);

            if (midiDialect)
                events.midi (17, 0x90, 69, 127);
            else
                events.note (CLAP_EVENT_NOTE_ON, 17, 69, 1.0);

            open = runBlocks (instance.plugin, block, events, 40, random);

            if (midiDialect)
                events.midi (5, 0x80, 69, 0);
            else
                events.note (CLAP_EVENT_NOTE_OFF, 5, 69, 0.0);

            released = runBlocks (instance.plugin, block, events, 40, random);
            instance.plugin->stop_processing (instance.plugin);
        });

        // The main thread keeps the host's loop going meanwhile.
        while (! started && closed < 0.0)
            host.tickTimers (instance.plugin);

        audio.join();

        EXPECT_TRUE (started);
        EXPECT_LT (closed, 1.0e-4) << "MIDI dialect " << midiDialect;
        EXPECT_GT (open, 0.01) << "MIDI dialect " << midiDialect;
        EXPECT_LT (released, 1.0e-4) << "MIDI dialect " << midiDialect;
        // Notes open and close the bands while playing, but the parameter the host reads keeps the
        // 0 it was given.
        EXPECT_DOUBLE_EQ (instance.value (expectedId ("Band 30")), 0.0);

        // reset clears the plug-in's processing state before the second dialect's run, so sound
        // left over from the first run cannot carry into it.
        instance.plugin->reset (instance.plugin);
    }

    // The host counts any call made from the wrong thread to a function that must only be called
    // on the main thread; none may happen.
    EXPECT_EQ (host.mainThreadCallsOffMainThread.load(), 0);
}

TEST (ClapProcess, TwoInstancesOnTwoAudioThreadsAtOnceStayFinite)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance first (module, host), second (module, host);
    ASSERT_TRUE (first.activate (44100.0, 512));
    // The two instances use different rates and block sizes, so the two threads do not run in
    // step.
    ASSERT_TRUE (second.activate (96000.0, 64));

    std::atomic<int> finished { 0 };
    std::atomic<bool> allFinite { true };

    auto run = [&] (ClapInstance& instance, uint32_t frames, unsigned seed)
    {
        std::mt19937 random (seed);
        StereoBlock block (frames);
        InputEvents events;
        OutputEvents sent;
        instance.plugin->start_processing (instance.plugin);

        for (int b = 0; b < 200; ++b)
        {
            block.left = noise (random, frames);
            block.right = noise (random, frames);
            block.inputs[0] = block.left.data();
            block.inputs[1] = block.right.data();

            // Odd values on odd blocks: huge, not a number, and ordinary ones.
            const double values[] = { std::nan (""), 1.0e300, -HUGE_VAL, 0.7 };
            // b % 4 cycles through NaN, 1e300, negative infinity and 0.7. Resonance uses the next
            // value in the cycle at mid-block, so the two parameters never get the same kind of
            // value in the same block.
            events.parameter (0, expectedId ("Trip Intensity"), values[b % 4]);
            events.parameter (frames / 2, expectedId ("Resonance"), values[(b + 1) % 4]);
            // (b / 20) % 5 switches Oversampling every 20 blocks: 0 for blocks 0–19, then 1, up to
            // 4 for blocks 80–99, and then the cycle repeats.
            events.parameter (0, expectedId ("Oversampling"), (double) ((b / 20) % 5));
            // One new note per block at a third of the block, on keys 40 to 79, with no note-offs.
            events.note (CLAP_EVENT_NOTE_ON, frames / 3, (int16_t) (40 + b % 40), 0.8);
            block.run (instance.plugin, events, sent);
            events.clear();

            // Each output sample of every block is checked. A single NaN or infinity on either
            // channel fails the test at the end.
            for (size_t i = 0; i < frames; ++i)
                if (! std::isfinite (block.outLeft[i]) || ! std::isfinite (block.outRight[i]))
                    allFinite = false;
        }

        instance.plugin->stop_processing (instance.plugin);
        finished++;
    };

    std::thread a (run, std::ref (first), 512u, 1u), b (run, std::ref (second), 64u, 2u);

    // Meanwhile the main thread reads values and saves and restores the state.
    while (finished.load() < 2)
    {
        // While both threads process, the main thread ticks timers, reads a value and loads the
        // second instance's saved state into the first, all at the same time as audio runs.
        host.tickTimers (first.plugin);
        EXPECT_TRUE (std::isfinite (first.value (expectedId ("Trip Intensity"))));
        EXPECT_TRUE (first.load (second.save()));
    }

    a.join();
    b.join();
    EXPECT_TRUE (allFinite.load());
}

TEST (ClapProcess, ABlockLongerThanAnnouncedOrWithoutBuffersIsHandled)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    // The instance is activated for blocks of up to 10000 frames, so the long block below stays
    // within what the host announced.
    ASSERT_TRUE (instance.activate (48000.0, 10000));

    // Longer than the wrapper hands the processor at once.
    StereoBlock block (10000);
    std::fill (block.left.begin(), block.left.end(), 0.25f);
    std::fill (block.right.begin(), block.right.end(), 0.25f);
    InputEvents events;
    OutputEvents sent;
    // The note falls at frame 9000, past the part of the block the first chunk handles, so it has
    // to be delivered at the right place in a later chunk.
    events.note (CLAP_EVENT_NOTE_ON, 9000, 60, 1.0);
    EXPECT_EQ (block.run (instance.plugin, events, sent), CLAP_PROCESS_CONTINUE);

    // No buffers at all, and a mono input.
    block.process.audio_inputs_count = 0;
    block.process.audio_outputs_count = 0;
    EXPECT_EQ (block.run (instance.plugin, events, sent), CLAP_PROCESS_CONTINUE);

    block.process.audio_inputs_count = 1;
    block.process.audio_outputs_count = 1;
    // A mono input with the stereo output, the same block used again; the output must stay finite
    // on both channels.
    block.in.channel_count = 1;
    EXPECT_EQ (block.run (instance.plugin, events, sent), CLAP_PROCESS_CONTINUE);

    for (size_t i = 0; i < block.outLeft.size(); ++i)
        ASSERT_TRUE (std::isfinite (block.outLeft[i]) && std::isfinite (block.outRight[i])) << i;

    // Not active: an error, not a crash.
    instance.deactivate();
    // Processing after deactivate returns an error status instead of touching released resources.
    EXPECT_EQ (block.run (instance.plugin, events, sent), CLAP_PROCESS_ERROR);
}

//==============================================================================
TEST (ClapLatency, AnOversamplingSwitchAsksForARestartAndTheNewLatencyComesAtTheNextActivate)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.latency, nullptr);
    ASSERT_TRUE (instance.activate (48000.0, 256));
    EXPECT_EQ (instance.latency->get (instance.plugin), 0u);

    // Runs blocks on a separate thread that acts as the audio thread. The Oversampling value is
    // queued as an event, so it arrives with the first block while the instance is active.
    auto processWith = [&] (double oversampling, int blocks)
    {
        std::thread audio ([&]
        {
            std::mt19937 random (5);
            StereoBlock block (256);
            InputEvents events;
            events.parameter (0, expectedId ("Oversampling"), oversampling);
            instance.plugin->start_processing (instance.plugin);
            runBlocks (instance.plugin, block, events, blocks, random);
            instance.plugin->stop_processing (instance.plugin);
        });
        audio.join();
    };

    // 2.0 is Oversampling's "4X" step.
    processWith (2.0, 20);

    // Asked once, however many blocks followed; the host's latency call is
    // left for the main thread.
    EXPECT_EQ (host.restartRequests.load(), 1);
    EXPECT_EQ (host.latencyChanges.load(), 0);
    EXPECT_EQ (instance.latency->get (instance.plugin), 0u) << "unchanged while active";

    instance.deactivate();
    ASSERT_TRUE (instance.activate (48000.0, 256));
    // The new latency is only read after the instance has been deactivated and activated again,
    // and it is then reported once through the host's latency callback on the main thread.
    const auto oversampledLatency = instance.latency->get (instance.plugin);
    EXPECT_GT (oversampledLatency, 0u);
    EXPECT_EQ (host.latencyChanges.load(), 1);
    EXPECT_EQ (host.latencyChangesOffMainThread.load(), 0);

    // And back.
    processWith (0.0, 20);
    EXPECT_EQ (host.restartRequests.load(), 2);
    instance.deactivate();
    ASSERT_TRUE (instance.activate (48000.0, 256));
    EXPECT_EQ (instance.latency->get (instance.plugin), 0u);
    EXPECT_EQ (host.latencyChanges.load(), 2);

    // A restart without a switch reports nothing new.
    instance.deactivate();
    ASSERT_TRUE (instance.activate (48000.0, 256));
    EXPECT_EQ (host.latencyChanges.load(), 2);
    EXPECT_EQ (host.restartRequests.load(), 2);
}

TEST (ClapLatency, TailIsFiveSecondsAtTheActiveRateAndRenderModesAreTaken)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    const auto* tail = instance.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    const auto* render = instance.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    ASSERT_NE (tail, nullptr);
    ASSERT_NE (render, nullptr);

    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        ASSERT_TRUE (instance.activate (rate, 128));
        // The tail is five seconds of samples at the rate given to activate; for example, 44100 ×
        // 5 = 220500.
        EXPECT_EQ (tail->get (instance.plugin), (uint32_t) (rate * 5.0)) << rate;
        instance.deactivate();
    }

    EXPECT_FALSE (render->has_hard_realtime_requirement (instance.plugin));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_REALTIME));
    // 7 is neither of the two render modes and is refused.
    EXPECT_FALSE (render->set (instance.plugin, 7));

    // Rates no host could mean are refused.
    for (double rate : { 0.0, -48000.0, std::nan (""), HUGE_VAL })
        EXPECT_FALSE (instance.activate (rate, 128)) << rate;

    EXPECT_FALSE (instance.activate (48000.0, 0));
}

//==============================================================================
TEST (ClapState, SavedByOneInstanceRestoresEveryValueInAnother)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance first (module, host), second (module, host);
    ASSERT_NE (first.state, nullptr);

    std::mt19937 random (99);
    const auto ids = first.parameterIds();
    InputEvents events;

    for (uint32_t i = 0; i < ids.size(); ++i)
    {
        const auto info = first.info (i);
        std::uniform_real_distribution<double> distribution (info.min_value, info.max_value);
        const auto v = distribution (random);
        // Each parameter gets a random value in its range. Stepped ones are rounded to the nearest
        // step, so every value can be stored exactly.
        events.parameter (0, ids[i], (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::floor (v + 0.5) : v);
    }

    first.flush (events);

    // Streams that move only a few bytes at a time.
    const auto bytes = first.save (7);
    ASSERT_GT (bytes.size(), 100u);
    // Saving again with the default chunk size gives the same bytes, so the saved state does not
    // depend on how the stream splits it.
    EXPECT_EQ (first.save(), bytes);

    const auto rescansBefore = host.rescans.load();
    ASSERT_TRUE (second.load (bytes, 5));
    // A successful load asks the host for exactly one rescan, with the flag saying parameter
    // values changed.
    EXPECT_EQ (host.rescans.load(), rescansBefore + 1);
    EXPECT_EQ (host.lastRescanFlags.load() & CLAP_PARAM_RESCAN_VALUES, (uint32_t) CLAP_PARAM_RESCAN_VALUES);

    for (auto id : ids)
    {
        EXPECT_NEAR (second.value (id), first.value (id), 1.0e-6) << id;
        EXPECT_EQ (second.text (id, second.value (id)), first.text (id, first.value (id))) << id;
    }

    // The restored instance saves byte for byte what it loaded.
    EXPECT_EQ (second.save(), bytes);
}

TEST (ClapState, StreamErrorsAndStrangeBytesFailAndChangeNothing)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.state, nullptr);
    const auto mix = expectedId ("Mix");
    // The known-good state is saved before Mix moves to 0.4. If any failing load below had applied
    // part of it, Mix would no longer be 0.4 at the end.
    const auto good = instance.save();

    InputEvents events;
    events.parameter (0, mix, 0.4);
    instance.flush (events);

    // A write error at the start, in the middle, at the last byte.
    for (int64_t failAfter : { (int64_t) 0, (int64_t) good.size() / 2, (int64_t) good.size() - 1 })
    {
        // failAfter makes the stream fail once that many bytes have gone through. The three cases
        // fail at the first byte, in the middle, and one byte short of the end.
        OutputStream out (16);
        out.failAfter = failAfter;
        EXPECT_FALSE (instance.state->save (instance.plugin, &out.stream)) << failAfter;
    }

    // A read error anywhere, an empty state, bytes that are not a state.
    for (int64_t failAfter : { (int64_t) 0, (int64_t) good.size() / 2, (int64_t) good.size() - 1 })
    {
        InputStream in (good, 16);
        in.failAfter = failAfter;
        EXPECT_FALSE (instance.state->load (instance.plugin, &in.stream)) << failAfter;
    }

    // An empty state and plain text that is not a state are both refused.
    EXPECT_FALSE (instance.load ({}));
    EXPECT_FALSE (instance.load ({ 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }));
    EXPECT_FALSE (instance.state->load (instance.plugin, nullptr));
    EXPECT_FALSE (instance.state->save (instance.plugin, nullptr));

    // Longer than any state: refused without reading it all into one block.
    EXPECT_FALSE (instance.load (std::vector<uint8_t> (5u << 20, 'x')));

    EXPECT_NEAR (instance.value (mix), 0.4, 1.0e-6);
}

//==============================================================================
TEST (ClapHostWithoutExtensions, EverythingStillWorks)
{
    ClapModule module;

    // A host that answers no extension, and one with no query function at all.
    for (bool withQuery : { true, false })
    {
        // The host answers no extension query, or has no query function at all; the loop runs both
        // cases.
        ClapTestHost host (HostOffers::none(), withQuery);
        ClapInstance first (module, host), second (module, host);
        ASSERT_NE (first.plugin, nullptr);
        ASSERT_NE (second.plugin, nullptr);

        InputEvents events;
        events.parameter (0, expectedId ("Mix"), 0.5);
        // Oversampling 1.0 is "2X". It is flushed before activate, so the plug-in starts out
        // oversampled.
        events.parameter (0, expectedId ("Oversampling"), 1.0);
        first.flush (events);

        ASSERT_TRUE (first.activate (48000.0, 256));
        std::thread audio ([&]
        {
            std::mt19937 random (8);
            StereoBlock block (256);
            InputEvents blockEvents;
            blockEvents.note (CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
            first.plugin->start_processing (first.plugin);
            EXPECT_GT (runBlocks (first.plugin, block, blockEvents, 20, random), 0.0);
            first.plugin->stop_processing (first.plugin);
        });
        audio.join();

        // The switch happened while active; a host without the latency
        // extension learns the value by asking after a restart.
        EXPECT_EQ (host.restartRequests.load(), 0) << "asked only when it switches while active";
        first.deactivate();
        ASSERT_TRUE (first.activate (48000.0, 256));
        // Even without the host's latency extension, the plug-in's own latency call gives the
        // oversampled latency after a restart.
        EXPECT_GT (first.latency->get (first.plugin), 0u);

        ASSERT_TRUE (second.load (first.save()));
        EXPECT_DOUBLE_EQ (second.value (expectedId ("Mix")), 0.5);
        // With no timer or file-descriptor extension on offer, the plug-in registers nothing with
        // the host.
        EXPECT_TRUE (host.timers.empty());
        EXPECT_TRUE (host.descriptors.empty());
    }
}

//==============================================================================
TEST (ClapUnload, NoThreadOfOursIsLeftAfterDestroyDeinitAndUnload)
{
    // The threads running before the module is loaded; at the end the list must be exactly this
    // set again.
    const auto before = threadIds();

    {
        ClapModule module;
        ClapTestHost driving, silent (HostOffers::none());

        {
            // JUCE's own message thread runs for a host that offers no timer...
            ClapInstance b (module, silent);
            ASSERT_NE (b.plugin, nullptr);
            // A host with no timer gets JUCE's own message thread, so the thread count rises.
            EXPECT_GT (threadIds().size(), before.size());

            // ...and one that does drives JUCE's loop itself.
            ClapInstance a (module, driving);
            ASSERT_NE (a.plugin, nullptr);
            // A host offering timers and file descriptors gets both registered, and its ticks
            // drive JUCE's loop.
            EXPECT_FALSE (driving.timers.empty());
            EXPECT_FALSE (driving.descriptors.empty());

            for (auto* instance : { &a, &b })
            {
                ASSERT_TRUE (instance->activate (48000.0, 128));
                std::mt19937 random (2);
                StereoBlock block (128);
                InputEvents events;
                // 3.0 is "8X". Processing with it makes the instances set up their oversampling
                // while both are alive.
                events.parameter (0, expectedId ("Oversampling"), 3.0);
                runBlocks (instance->plugin, block, events, 10, random);
                // Each tick of the driving host also runs the message loop for instance a.
                driving.tickTimers (a.plugin);
            }
        }

        // Every timer and descriptor handed back.
        EXPECT_TRUE (driving.timers.empty());
        EXPECT_TRUE (driving.descriptors.empty());
        module.unload();
    }

    // A joined thread can linger in the task list for a moment.
    auto after = threadIds();

    // The check waits up to 1000 × 10 ms, ten seconds in all, for the thread list to match the
    // starting list again.
    for (int attempt = 0; attempt < 1000 && after != before; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        after = threadIds();
    }

    EXPECT_EQ (after, before);
}

//==============================================================================
TEST (ClapScanner, DebiansQtractorScannerListsTheModule)
{
    // The scanner reads "TYPE:path" lines and prints one line per plug-in:
    // type|name|audio ins:outs|MIDI ins:outs|parameters in:out|flags|path|index|unique id
    const auto command = std::string ("printf 'CLAP:%s\\n' '") + KELVANE_CLAP_BINARY + "' | '" + QTRACTOR_PLUGIN_SCAN + "'";
    // A shell pipeline feeds one line naming the built module to the scanner and reads what it
    // prints.
    auto* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);

    std::string output;
    char chunk[512];

    // fread returns 0 at the end of the output, which ends the loop.
    while (auto n = fread (chunk, 1, sizeof (chunk), pipe))
        output.append (chunk, n);

    // pclose returns the scanner's exit status, and only 0 counts as success.
    EXPECT_EQ (pclose (pipe), 0);

    // The output is split on "|". Field 2 is audio inputs:outputs and field 4 is parameters
    // in:out, counted as in the tests above: two channels each way, one note input, 70 parameters.
    const auto fields = juce::StringArray::fromTokens (juce::String (output).trim(), "|", "");
    ASSERT_GE (fields.size(), 8) << output;
    EXPECT_EQ (fields[0], "CLAP");
    EXPECT_EQ (fields[1], "Kelvane");
    EXPECT_EQ (fields[2], "2:2") << "audio inputs and outputs";
    EXPECT_EQ (fields[3], "1:0") << "MIDI inputs and outputs";
    EXPECT_EQ (fields[4], "70:0") << "parameters";
    EXPECT_TRUE (fields[5].contains ("GUI"));
    EXPECT_EQ (fields[6], KELVANE_CLAP_BINARY);
}

//==============================================================================
TEST (ClapTransport, TheHostsTempoAndPositionDriveTripSync)
{
    ClapModule module;
    ClapTestHost host;

    // The same noise through a synced Trip, under a given transport.
    auto render = [&] (double tempo, bool asEvent)
    {
        // Each render creates a new instance, so no state from an earlier render can carry into
        // it.
        ClapInstance instance (module, host);
        InputEvents settings;

        for (const char* name : { "Trip On", "Trip Sync" })
            settings.parameter (0, expectedId (name), 1.0);

        for (const char* name : { "Trip Intensity", "Trip To Pan" })
            settings.parameter (0, expectedId (name), 1.0);

        instance.flush (settings);
        EXPECT_TRUE (instance.activate (48000.0, 512));

        clap_event_transport_t transport {};
        // The event header records the transport struct's size, the time offset 0 and the type, as
        // InputEvents::header builds them.
        transport.header = InputEvents::header (sizeof (transport), 0, CLAP_EVENT_TRANSPORT);
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = tempo;

        std::mt19937 random (11);
        StereoBlock block (512);
        std::vector<float> output;

        for (int b = 0; b < 100; ++b)
        {
            InputEvents events;
            // The song position at the start of block b, in CLAP beat time: frames so far divided
            // by the rate give seconds, times tempo / 60 give beats. At tempo 60, block 1 starts
            // 512 / 48000 ≈ 0.0107 beats in, scaled by CLAP_BEATTIME_FACTOR.
            transport.song_pos_beats = (clap_beattime) std::llround (b * 512.0 / 48000.0 * tempo / 60.0 * (double) CLAP_BEATTIME_FACTOR);

            // The transport either travels as an event in the block or is set as the block's
            // transport pointer; the last check expects identical output either way.
            if (asEvent)
                events.add (transport);
            else
                block.process.transport = &transport;

            // One block per call, with noise from a generator seeded 11 in every render, so the
            // transport is the only input that differs between renders.
            runBlocks (instance.plugin, block, events, 1, random);
            output.insert (output.end(), block.outLeft.begin(), block.outLeft.end());
        }

        return output;
    };

    const auto slow = render (60.0, false);
    EXPECT_NE (slow, render (240.0, false)) << "the tempo changes the sound";
    // The samples must match exactly between the two ways of giving the transport, not just
    // roughly.
    EXPECT_EQ (slow, render (60.0, true)) << "a transport event acts as the block's transport does";
}

//==============================================================================
// The host and the plug-in never disagree about a value: notes drive the
// bands' levels without changing a parameter the host reads or saves, in or
// out of MIDI Mode, and across a load made while notes play.
TEST (ClapParameters, NotesNeverChangeAValueTheHostReads)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host), source (module, host);
    ASSERT_NE (instance.plugin, nullptr);
    const auto ids = instance.parameterIds();

    // A state with other band values and MIDI Mode on.
    {
        InputEvents events;
        std::mt19937 random (12);
        std::uniform_real_distribution<double> level (0.0, 1.0);
        // The source gets random band levels and MIDI Mode on, so its saved state differs from the
        // instance's current values.
        for (int band = 1; band <= 48; ++band)
            events.parameter (0, expectedId ("Band " + juce::String (band)), level (random));
        events.parameter (0, expectedId ("MIDI Mode"), 1.0);
        source.flush (events);
    }
    const auto loaded = source.save();
    // The values the source reports. After the load below, the instance must report exactly these.
    std::vector<double> loadedValues;
    for (auto id : ids)
        loadedValues.push_back (source.value (id));

    const auto values = [&]
    {
        std::vector<double> result;
        for (auto id : ids)
            result.push_back (instance.value (id));
        return result;
    };

    ASSERT_TRUE (instance.activate (48000.0, 256));
    instance.plugin->start_processing (instance.plugin);
    std::mt19937 random (4);
    StereoBlock block (256);
    OutputEvents sent;
    // Counts before any notes, so the checks below see only what the notes themselves caused.
    const auto rescansBefore = host.rescans.load(), flushesBefore = host.flushRequests.load();

    // Blocks with notes, counting what the plug-in sends; every block is checked.
    const auto play = [&] (std::initializer_list<std::pair<uint16_t, int16_t>> notes, int blocks)
    {
        InputEvents events;
        for (const auto& [type, key] : notes)
            events.note (type, 3, key, 100.0 / 127.0);

        for (int b = 0; b < blocks; ++b)
        {
            block.left = noise (random, 256);
            block.right = noise (random, 256);
            block.inputs[0] = block.left.data();
            block.inputs[1] = block.right.data();
            ASSERT_EQ (block.run (instance.plugin, events, sent), CLAP_PROCESS_CONTINUE);
            events.clear();
        }
    };

    const auto user = values();
    play ({ { CLAP_EVENT_NOTE_ON, 69 }, { CLAP_EVENT_NOTE_ON, 81 } }, 4);
    EXPECT_EQ (values(), user) << "a held note";
    EXPECT_GT (block.outputRms(), 0.0);
    play ({ { CLAP_EVENT_NOTE_OFF, 69 } }, 4);
    EXPECT_EQ (values(), user) << "a released note";

    // MIDI Mode on, by the host: only that value changes.
    {
        InputEvents events;
        events.parameter (0, expectedId ("MIDI Mode"), 1.0);
        instance.flush (events);
    }
    auto expected = user;
    // Finds MIDI Mode's position in the host's parameter order and expects 1.0 there, while every
    // other value stays as the user left it.
    expected[(size_t) (std::find (ids.begin(), ids.end(), expectedId ("MIDI Mode")) - ids.begin())] = 1.0;
    play ({ { CLAP_EVENT_NOTE_ON, 60 } }, 4);
    EXPECT_EQ (values(), expected) << "MIDI Mode with a note";

    // Every event the plug-in sent since processing started is checked; none may be a parameter
    // value, because no parameter changed.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_NE (sent.at (i)->type, CLAP_EVENT_PARAM_VALUE) << "nothing changed, so nothing is sent";

    // Notes ask the host neither for a rescan nor for a parameter flush.
    EXPECT_EQ (host.rescans.load(), rescansBefore);
    EXPECT_EQ (host.flushRequests.load(), flushesBefore);

    // A state with MIDI Mode on, loaded while notes play: more than 15 ms on,
    // the host reads and saves the loaded values.
    ASSERT_TRUE (instance.load (loaded));
    play ({ { CLAP_EVENT_NOTE_ON, 40 }, { CLAP_EVENT_NOTE_ON, 90 } }, 10);
    play ({ { CLAP_EVENT_NOTE_OFF, 40 } }, 10);
    EXPECT_EQ (values(), loadedValues);
    // Saving after the notes gives back the loaded bytes exactly, so the notes left nothing in the
    // state.
    EXPECT_EQ (instance.save(), loaded);

    instance.plugin->stop_processing (instance.plugin);
}

// Value, text, the value read from that text, and its text: the texts agree
// for every parameter over its range, and typed whole numbers show as typed.
TEST (ClapParameters, EveryTextReadsBackToTheSameText)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.params, nullptr);
    const auto ids = instance.parameterIds();

    // The whole round trip runs under both Trip Sync settings.
    for (const double sync : { 0.0, 1.0 })
    {
        InputEvents events;
        events.parameter (0, expectedId ("Trip Sync"), sync);
        instance.flush (events);

        for (uint32_t i = 0; i < ids.size(); ++i)
        {
            const auto info = instance.info (i);

            for (int step = 0; step <= 200; ++step)
            {
                // 201 values spread evenly over each range, both ends included; for Oversampling
                // that is every 0.02 of a step from 0 to 4.
                const double v = info.min_value + (info.max_value - info.min_value) * step / 200.0;
                const auto text = instance.text (ids[i], v);
                double readBack = -1.0;
                ASSERT_TRUE (instance.params->text_to_value (instance.plugin, ids[i], text.c_str(), &readBack)) << text;
                // Texts are compared, not values, since many values share one text and the reading
                // back only has to land on a value that shows the same text.
                EXPECT_EQ (instance.text (ids[i], readBack), text) << info.name << " at " << v;
            }
        }
    }

    const auto typedShowsAsTyped = [&] (const char* name, const std::string& typed)
    {
        double value = -1.0;
        EXPECT_TRUE (instance.params->text_to_value (instance.plugin, expectedId (name), typed.c_str(), &value));
        // A whole-number text that is typed in must show exactly as typed, for example "37%" or
        // "12L".
        EXPECT_EQ (instance.text (expectedId (name), value), typed) << name;
    };

    for (int percent = 0; percent <= 100; ++percent)
    {
        typedShowsAsTyped ("Band 7", std::to_string (percent) + "%");
        typedShowsAsTyped ("Resonance", std::to_string (percent) + "%");
    }

    for (int amount = 1; amount <= 100; ++amount)
    {
        typedShowsAsTyped ("Pan Odd", std::to_string (amount) + "L");
        typedShowsAsTyped ("Pan Even", std::to_string (amount) + "R");
    }

    // 0.999 shows as 99%: the percentage is cut off rather than rounded up to 100%.
    EXPECT_EQ (instance.text (expectedId ("Band 1"), 0.999), "99%") << "still truncated";
}

//==============================================================================
// Damaged copies of a real state: loaded only when applied, and a refused
// one changes nothing and asks for no rescan.
TEST (ClapState, ADamagedStateIsReportedLoadedOnlyWhenApplied)
{
    ClapModule module;
    ClapTestHost host;
    ClapInstance source (module, host), target (module, host);
    ASSERT_NE (target.state, nullptr);
    const auto ids = target.parameterIds();

    {
        InputEvents events;
        events.parameter (0, expectedId ("Mix"), 0.25);
        events.parameter (0, expectedId ("Band 3"), 0.75);
        source.flush (events);
    }

    const auto good = source.save();
    // The instance's untouched state, loaded before each copy so that every copy starts from the
    // same values.
    const auto start = target.save();
    ASSERT_GT (good.size(), 100u);

    const auto values = [&]
    {
        std::vector<double> result;
        for (auto id : ids)
            result.push_back (target.value (id));
        return result;
    };

    ASSERT_TRUE (target.load (start));
    const auto startValues = values();

    // mustBe is -1 when either result is allowed, 0 when the copy must be refused and 1 when it
    // must be applied.
    struct Copy { std::string name; std::vector<uint8_t> bytes; int mustBe; }; // -1 either, 0 refused, 1 applied
    std::vector<Copy> copies;

    // Cut anywhere before the end of the text; without only the closing zero byte it is whole.
    for (size_t size = 0; size + 1 < good.size(); size += (size < 16 ? 1 : 37))
        copies.push_back ({ "cut to " + std::to_string (size), { good.begin(), good.begin() + (long) size }, 0 });
    // Dropping the last two bytes removes the closing zero and the last '>', so the text no longer
    // ends properly.
    copies.push_back ({ "cut before the last '>'", { good.begin(), good.end() - 2 }, 0 });
    copies.push_back ({ "without the closing zero", { good.begin(), good.end() - 1 }, 1 });

    // A length field that does not describe the text: shorter (bytes left
    // over), longer (taking in the closing zero, or past the end), or huge.
    uint32_t goodLength = 0;
    // The length field is the four bytes after the marker, read in the machine's byte order.
    std::memcpy (&goodLength, good.data() + 4, 4);

    // Lengths near the true one, far from it, zero, and at the edges of the signed and unsigned
    // 32-bit ranges.
    for (const uint32_t length : { goodLength - 1, goodLength + 1, goodLength + 2, goodLength - 256, goodLength + 256,
                                   0u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
    {
        auto bytes = good;
        std::memcpy (bytes.data() + 4, &length, 4);
        copies.push_back ({ "length " + std::to_string (length) + " for " + std::to_string (goodLength), bytes, 0 });
    }

    // Single bits flipped: in the marker always refused, elsewhere either.
    std::mt19937 random (21);
    // Every one of the first 8 bytes, the marker and the length field, gets a flip. After that the
    // position moves ahead by 1 to 53 bytes at a time.
    for (size_t at = 0; at < good.size(); at += (at < 8 ? 1 : 1 + random() % 53))
    {
        auto bytes = good;
        bytes[at] ^= (uint8_t) (1u << (random() % 8));
        // A flipped bit in the first four bytes, the marker, must always be refused. Elsewhere a
        // flip may land where it leaves the state still readable.
        copies.push_back ({ "bit flipped at " + std::to_string (at), bytes, at < 4 ? 0 : -1 });
    }

    int refused = 0;

    for (const auto& copy : copies)
    {
        ASSERT_TRUE (target.load (start));
        const auto rescansBefore = host.rescans.load();
        const bool loaded = target.load (copy.bytes);

        if (copy.mustBe >= 0)
            EXPECT_EQ (loaded, copy.mustBe == 1) << copy.name;

        if (loaded)
        {
            // An applied copy asks for one rescan, just as a good state does.
            EXPECT_EQ (host.rescans.load(), rescansBefore + 1) << copy.name;
        }
        else
        {
            ++refused;
            // A refused copy asks for no rescan and leaves both the values and the saved bytes as
            // they were before the attempt.
            EXPECT_EQ (host.rescans.load(), rescansBefore) << copy.name << ": nothing to read again";
            EXPECT_EQ (values(), startValues) << copy.name;
            EXPECT_EQ (target.save(), start) << copy.name;
        }
    }

    // More than half of all the copies must be refused, so the check cannot pass by letting most
    // damage through unnoticed.
    EXPECT_GT (refused, (int) copies.size() / 2);

    // The real state still loads, whole.
    ASSERT_TRUE (target.load (good));
    EXPECT_NEAR (target.value (expectedId ("Mix")), 0.25, 1.0e-6);
    EXPECT_EQ (target.save(), good);
}

// A state the module saved before its sizes were checked loads, and saves
// again to the byte.
TEST (ClapState, AStateSavedByAnEarlierBuildLoadsAndSavesToTheByte)
{
    // Reads a stored state file from the test-data folder into memory.
    std::ifstream file (std::string (KELVANE_HOST_TEST_DATA) + "/clap-state-1.0.0.bin", std::ios::binary);
    const std::vector<uint8_t> saved { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    // The size check fails at once if the file is missing or empty, before the load below is
    // tried.
    ASSERT_GT (saved.size(), 1000u);

    ClapModule module;
    ClapTestHost host;
    ClapInstance instance (module, host);
    ASSERT_NE (instance.state, nullptr);

    ASSERT_TRUE (instance.load (saved));
    EXPECT_NEAR (instance.value (expectedId ("Mix")), 0.25, 1.0e-6);
    EXPECT_NEAR (instance.value (expectedId ("Band 3")), 0.75, 1.0e-6);
    // Oversampling in this state shows "4X", step 2.
    EXPECT_EQ (instance.text (expectedId ("Oversampling"), instance.value (expectedId ("Oversampling"))), "4X");
    // Saving gives back the file's bytes exactly, with no byte added, dropped or reordered.
    EXPECT_EQ (instance.save(), saved);
}
