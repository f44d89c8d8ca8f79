/*
 * Tests how MIDI notes, MIDI controllers and the processor's keyboard state drive the band levels
 * of the 48-band engine, while the band parameters and the saved state keep the user's own values.
 * The MidiTest fixture feeds blocks of silence with messages at sample 0 and reads band values
 * through KelvaneProbe and the engine probe. The tests cover the default grid, where a note opens
 * its nearest band, and MIDI Mode, where notes are spread over all bands and retune them. They
 * also cover wheel-set rise and fall times and resets, bypasses and loads made in MIDI Mode. A
 * parameterised suite then requires sample-exact equal output from whole blocks carrying events
 * and from the same audio cut into pieces at each event.
 */
#include "ChainFixture.h"
#include "KelvaneProbe.h"
#include "BandFilterEngineProbe.h"

#include <atomic>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // Fixture helpers that run one processor on silent blocks and read back both sets of band
    // values, so each test compares the engine's levels with the parameters.
    class MidiTest : public ChainTest
    {
    protected:
        // One block of silence carrying the given messages at its start.
        static void send (Kelvane& processor, std::initializer_list<juce::MidiMessage> messages, int numSamples = 256)
        {
            // Two channels of zeros, so any change the tests see comes from the MIDI and not from
            // the input audio.
            juce::AudioBuffer<float> block (2, numSamples);
            block.clear();
            juce::MidiBuffer midi;
            for (const auto& message : messages)
                midi.addEvent (message, 0);
            processor.processBlock (block, midi);
        }

        // Runs numSamples of silence in chunks of at most 256 with no MIDI. For example, 4800
        // samples are 18 blocks of 256 and a last block of 192.
        static void silence (Kelvane& processor, int numSamples)
        {
            for (int done = 0; done < numSamples; done += 256)
                send (processor, {}, juce::jmin (256, numSamples - done));
        }

        // The level a band's engine follows, set by the notes or by the user.
        static float band (Kelvane& processor, int index) { return KelvaneProbe::bandValue (processor, index); }

        // All 48 band levels in index order, so two snapshots can be compared with one EXPECT_EQ.
        static std::vector<float> bandValues (Kelvane& processor)
        {
            std::vector<float> result;
            for (int b = 0; b < 48; ++b)
                result.push_back (band (processor, b));
            return result;
        }

        // The user's own values: the parameters, which the notes never write.
        static std::vector<float> userValues (Kelvane& processor)
        {
            std::vector<float> result;
            // getValue is the parameter's own value, apart from any level the engine follows.
            for (auto* parameter : processor.getKelvaneParameters().bandLevelParameters)
                result.push_back (parameter->getValue());
            return result;
        }
    };

    using juce::MidiMessage;
    // A MIDI velocity of 100 on the 0 to 1 scale that the band levels use.
    constexpr float velocity100 = 100.0f / 127.0f;
}

// Outside MIDI Mode a note only sets the level of its nearest band on the fixed grid. Its
// neighbours keep the default 0.5, and the band's frequency is left as it was.
TEST_F (MidiTest, ANoteOpensTheNearestBandOfTheDefaultGrid)
{
    Kelvane processor;
    prepare (processor);

    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    EXPECT_FLOAT_EQ (band (processor, 18), velocity100) << "440 Hz is 17.65 steps of 1.125 above 55 Hz";
    EXPECT_EQ (band (processor, 17), 0.5f);
    EXPECT_EQ (processor.getDisplaySnapshot().retunedFrequency (18), 0.0f) << "outside MIDI Mode nothing is retuned";
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).noteFrequency (18), 0.0f);

    // Releasing the note drops its band to 0 rather than back to 0.5, while band 17 is still
    // untouched.
    send (processor, { MidiMessage::noteOff (1, 69) });
    EXPECT_EQ (band (processor, 18), 0.0f);
    EXPECT_EQ (band (processor, 17), 0.5f);
}

// A note that is still held moves to another band when the shift changes. With shift 1 note 69
// lands on band 17, and with shift 0 it stays on band 18.
TEST_F (MidiTest, HeldNotesFollowTheShift)
{
    struct Case { float shift; int band; };

    for (const auto& c : { Case { 1.0f, 17 }, Case { 0.0f, 18 } })
    {
        Kelvane processor;
        prepare (processor);
        send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100) });

        processor.getKelvaneParameters().shiftParameter->setValue (c.shift);
        // One empty block applies the new shift before the bands are read.
        send (processor, {});

        EXPECT_FLOAT_EQ (band (processor, c.band), velocity100) << c.shift;
        if (c.band != 18)
        {
            EXPECT_EQ (band (processor, 18), 0.0f) << "the band the note left is closed";
        }
    }
}

// In MIDI Mode every band without a note is silent, and a note sets both its band's level and its
// centre to the note's equal-tempered frequency.
TEST_F (MidiTest, MidiModeSpreadsTheNotesOverTheBandsAndRetunesThem)
{
    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    prepare (processor);
    send (processor, {});

    for (int b = 0; b < 48; ++b)
        ASSERT_EQ (band (processor, b), 0.0f) << "bands without notes are silent";

    struct Case { int note; int band; };
    // The pairs fit two semitones per band counted from note 21, so note 69 gives (69 − 21) / 2 =
    // 24. Notes below 21 and above 117 are clamped to bands 0 and 47.
    const Case cases[] = { { 21, 0 }, { 117, 47 }, { 5, 0 }, { 127, 47 }, { 69, 24 } };

    for (const auto& c : cases)
    {
        send (processor, { MidiMessage::noteOn (2, c.note, (juce::uint8) 100) });
        // Equal temperament with A4 = 440 Hz at note 69. Note 21 gives 440 · 2^(−4) = 27.5 Hz.
        const float frequency = (float) (440.0 * std::pow (2.0, (c.note - 69) / 12.0));

        EXPECT_FLOAT_EQ (band (processor, c.band), velocity100) << c.note;
        EXPECT_FLOAT_EQ (processor.getDisplaySnapshot().retunedFrequency ((size_t) c.band), frequency) << c.note;
        EXPECT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).noteFrequency (c.band), frequency) << c.note;
        EXPECT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).bandCentre (c.band), frequency) << c.note;

        // Releases channel 2, so each case starts with no held notes.
        send (processor, { MidiMessage::allNotesOff (2) });
    }
}

// Two held notes share band 24 in MIDI Mode. The later one sets the level and tuning, and
// releasing it brings back the earlier note's velocity and frequency.
TEST_F (MidiTest, TheLaterOfTwoNotesOnABandWins)
{
    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    prepare (processor);

    // Notes 69 and 70 both land on band 24.
    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 40) });
    send (processor, { MidiMessage::noteOn (3, 70, (juce::uint8) 90) });
    EXPECT_FLOAT_EQ (band (processor, 24), 90.0f / 127.0f);
    EXPECT_FLOAT_EQ (processor.getDisplaySnapshot().retunedFrequency (24), (float) (440.0 * std::pow (2.0, 1.0 / 12.0)));

    send (processor, { MidiMessage::noteOff (3, 70) });
    EXPECT_FLOAT_EQ (band (processor, 24), 40.0f / 127.0f);
    EXPECT_FLOAT_EQ (processor.getDisplaySnapshot().retunedFrequency (24), 440.0f);
}

// All Notes Off releases only its own channel. All Sound Off on channel 2 also clears the keyboard
// state's notes on channel 2, but leaves those on channel 3.
TEST_F (MidiTest, ControllersReleaseOneChannelAndTheKeyboardStrip)
{
    Kelvane processor;
    prepare (processor);

    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100), MidiMessage::noteOn (2, 93, (juce::uint8) 64) });
    const int otherBand = 29; // 1760 Hz: ln 32 / ln 1.125 = 29.4
    ASSERT_GT (band (processor, otherBand), 0.0f);

    send (processor, { MidiMessage::allNotesOff (1) });
    EXPECT_EQ (band (processor, 18), 0.0f);
    EXPECT_FLOAT_EQ (band (processor, otherBand), 64.0f / 127.0f);

    // Notes put into the keyboard state reach the engine at the next processed block, which the
    // empty send provides.
    processor.getKeyboardState().noteOn (2, 50, 1.0f);
    processor.getKeyboardState().noteOn (3, 52, 1.0f);
    send (processor, {});
    send (processor, { MidiMessage::allSoundOff (2) });

    EXPECT_EQ (band (processor, otherBand), 0.0f);
    EXPECT_FALSE (processor.getKeyboardState().isNoteOn (2, 50));
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (3, 52));
}

// A keyboard-state note at velocity 1.0 gives band 18 the full level of 1.0, in the same way a
// host note sets its band.
TEST_F (MidiTest, TheKeyboardStripPlaysThroughTheSamePath)
{
    Kelvane processor;
    prepare (processor);

    processor.getKeyboardState().noteOn (1, 69, 1.0f);
    send (processor, {});
    EXPECT_EQ (band (processor, 18), 1.0f);

    processor.getKeyboardState().noteOff (1, 69, 0.0f);
    send (processor, {});
    EXPECT_EQ (band (processor, 18), 0.0f);
}

// With the steep slope in MIDI Mode, note 62 replaces note 61 on band 20 at the same velocity, so
// only the tuning changes. The block must still evaluate the level compensation, so afterwards
// nothing is left pending.
TEST_F (MidiTest, ARetuneWithNoLevelChangedStillUpdatesTheCompensation)
{
    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    processor.getKelvaneParameters().slopeParameter->setValue (1.0f);
    prepare (processor);
    send (processor, { MidiMessage::noteOn (1, 61, (juce::uint8) 100) });
    // Lets the first note's band settle before the retune, so the second block's only change is
    // the frequency.
    silence (processor, 4800);

    // Note 62 falls on note 61's band at the same velocity: only the tuning changes.
    send (processor, { MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).noteFrequency (20), BandGrid::noteFrequency (62));
    EXPECT_FALSE (KelvaneProbe::engine (processor).updateLevelCompensationIfPending()) << "the block already evaluated it";
}

// Strip note 69 and host note 81 arrive in one block and both must open their bands. The host note
// 880 Hz gives ln 16 / ln 1.125 ≈ 23.5, so band 24.
TEST_F (MidiTest, TheStripAndTheHostPlayInTheSameBlock)
{
    Kelvane processor;
    prepare (processor);

    // The keyboard state forgets the strip's notes whenever it reads a
    // buffer; the host's notes must not wipe out the strip's.
    processor.getKeyboardState().noteOn (1, 69, 1.0f);
    send (processor, { MidiMessage::noteOn (1, 81, (juce::uint8) 100) });
    EXPECT_EQ (band (processor, 18), 1.0f) << "the strip's note";
    EXPECT_FLOAT_EQ (band (processor, 24), velocity100) << "the host's note, 880 Hz";
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (1, 81)) << "the strip shows the host's note";
}

// The wheels change only the ramp times of the band levels, not the bands' frequencies. Pitch bend
// sets the rise time and the modulation wheel sets the fall time.
TEST_F (MidiTest, WheelsSetRiseAndFallTimesOnly)
{
    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    prepare (processor);
    send (processor, {});
    silence (processor, 4800); // the bands without notes have fallen to 0

    const float centreBefore = probe (KelvaneProbe::engine (processor)).bandCentre (10);

    // Pitch bend fully up: bands rise over 5 s.
    send (processor, { MidiMessage::pitchWheel (1, 16383) });
    // Pitch bend alone must not move any band's centre.
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandCentre (10), centreBefore);

    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 127) });
    // Together with the note's own 256-sample block this makes 24000 samples, which the message
    // below calls 0.5 s. A linear 5 s rise then covers a tenth of the way.
    silence (processor, 24000 - 256);
    const float target = probe (KelvaneProbe::engine (processor)).bandLevelTarget (24);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).bandLevel (24), target * 0.1f, target * 0.01f) << "a tenth of the way after 0.5 s";

    // Modulation wheel at 0: bands fall in 20 ms.
    send (processor, { MidiMessage::controllerEvent (1, 1, 0), MidiMessage::noteOff (1, 69) });
    // 1200 samples exceed the 20 ms fall, so the band has fully reached 0.
    silence (processor, 1200);
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevel (24), 0.0f);

    // Centre of the wheel: 2.51 s.
    send (processor, { MidiMessage::pitchWheel (1, 8192), MidiMessage::noteOn (1, 69, (juce::uint8) 127) });
    // 12048 samples in all, which is 0.251 s. Over the 2.51 s centre rise this again gives a tenth
    // of the target.
    silence (processor, 12048 - 256);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).bandLevel (24), target * 0.251f / 2.51f, target * 0.01f);
}

// In MIDI Mode a released note stops showing as retuned, but its band keeps the note's frequency
// while its level fades. Only after the band has fallen does the centre return to the grid
// frequency.
TEST_F (MidiTest, AReleasedNoteKeepsItsFrequencyUntilTheBandHasFallen)
{
    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    prepare (processor);

    send (processor, { MidiMessage::controllerEvent (1, 1, 127) }); // 5 s fall
    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    silence (processor, 4800);
    send (processor, { MidiMessage::noteOff (1, 69) });
    silence (processor, 4800);

    EXPECT_EQ (processor.getDisplaySnapshot().retunedFrequency (24), 0.0f);
    EXPECT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).bandCentre (24), 440.0f) << "still sounding at the note while it fades";

    send (processor, { MidiMessage::controllerEvent (1, 1, 0) });
    // Marks band 24 so the processor handles it again at the next block. The fast fall set just
    // before, followed by 6 s of silence, leaves the band at 0.
    processor.markBandDirty (24);
    silence (processor, 48000 * 6);

    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevel (24), 0.0f);
    EXPECT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).bandCentre (24), bandIndexToFrequency (24));
}

// Turning MIDI Mode on and off restores the band values from before it. The exception is band 18,
// whose note was held when the mode came on and which ends closed.
TEST_F (MidiTest, MidiModeKeepsTheBandValuesAndGivesThemBack)
{
    Kelvane processor;
    prepare (processor);
    juce::Random random (3);
    for (auto* parameter : processor.getKelvaneParameters().bandLevelParameters)
        parameter->setValue (random.nextFloat());

    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    auto expected = bandValues (processor);
    expected[18] = 0.0f; // the band that held a note when MIDI Mode came on

    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    send (processor, {});
    send (processor, { MidiMessage::noteOn (1, 40, (juce::uint8) 100) });
    // Without this release, note 40 would still hold its band when MIDI Mode ends and spoil the
    // comparison.
    send (processor, { MidiMessage::allNotesOff (1) }); // notes still held would open their bands again

    const auto user = userValues (processor);
    processor.getKelvaneParameters().midiModeParameter->setValue (0.0f);
    send (processor, {});

    EXPECT_EQ (bandValues (processor), expected);
    EXPECT_EQ (userValues (processor), user) << "the parameters kept the user's values throughout";
    EXPECT_NE (user[18], 0.0f) << "band 19's level closed, its parameter did not";
}

// The host and the plug-in never disagree about a parameter: notes drive the
// engine's levels, never the band parameters, in or out of MIDI Mode and
// across a load made while notes play.
TEST_F (MidiTest, NotesNeverWriteTheBandParameters)
{
    // Counts parameter-change callbacks for indices below 48. The test expects none while notes
    // play.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { if (index < 48) ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::atomic<int> changes { 0 };
    };

    Kelvane source;
    juce::Random random (41);
    for (auto* parameter : source.getKelvaneParameters().bandLevelParameters)
        parameter->setValue (random.nextFloat());
    source.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    // The values the state is saved with. After the load, the parameters and the saved state must
    // still show them.
    const auto loaded = userValues (source);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    Kelvane processor;
    prepare (processor);
    Listener listener;
    processor.addListener (&listener);
    const auto user = userValues (processor);

    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100), MidiMessage::noteOn (1, 81, (juce::uint8) 30) });
    EXPECT_FLOAT_EQ (band (processor, 18), velocity100);
    send (processor, { MidiMessage::noteOff (1, 69) });
    EXPECT_EQ (band (processor, 18), 0.0f);
    // The note opened and closed band 18's level without touching any band parameter.
    EXPECT_EQ (userValues (processor), user);

    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    send (processor, { MidiMessage::noteOn (2, 60, (juce::uint8) 70) });
    EXPECT_EQ (userValues (processor), user);
    EXPECT_EQ (listener.changes, 0);

    // A state with MIDI Mode on, loaded while notes play: the loaded values stay.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // The load itself may notify the listener, so only changes made after it are counted.
    listener.changes = 0;

    // Forty notes, 30 to 69, on channel 1. All are above notes 21 and 22, so band 0 gets no note
    // and stays silent in MIDI Mode.
    for (int b = 0; b < 40; ++b)
        send (processor, { MidiMessage::noteOn (1, 30 + b, (juce::uint8) 90) });

    EXPECT_EQ (userValues (processor), loaded);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (band (processor, 0), 0.0f) << "in MIDI Mode a band without a note is silent";

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // The saved state is XML with the band values as attributes Band1 to Band48, read back here to
    // match the loaded values.
    const auto element = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (element, nullptr);
    for (int b = 0; b < 48; ++b)
        EXPECT_EQ ((float) element->getDoubleAttribute ("Band" + juce::String (b + 1)), loaded[(size_t) b]) << b;

    processor.removeListener (&listener);
}

// Each interruption runs while MIDI Mode holds notes: a prepare, a prepare at another rate, a host
// reset, a bypassed block, or an oversampling change followed by silence. The band values from
// before MIDI Mode must still come back when it ends.
TEST_F (MidiTest, ResetsWhileInMidiModeDoNotLoseTheBandValues)
{
    using Interruption = std::function<void (Kelvane&)>;

    const std::pair<const char*, Interruption> interruptions[] = {
        { "prepare", [] (Kelvane& p) { prepare (p); } },
        { "prepare at another rate", [] (Kelvane& p) { prepare (p, 512, 96000.0); } },
        { "host reset", [] (Kelvane& p) { p.reset(); } },
        { "host bypass", [] (Kelvane& p)
            {
                juce::AudioBuffer<float> block (2, 256);
                block.clear();
                juce::MidiBuffer midi;
                p.processBlockBypassed (block, midi);
            } },
        { "oversampling", [] (Kelvane& p) { p.getKelvaneParameters().oversamplingParameter->setValue (0.5f); silence (p, 2048); } },
    };

    // Each case uses a new processor with the same random values, so the interruptions cannot
    // affect one another.
    for (const auto& [name, interrupt] : interruptions)
    {
        Kelvane processor;
        prepare (processor);
        juce::Random random (11);
        for (auto* parameter : processor.getKelvaneParameters().bandLevelParameters)
            parameter->setValue (random.nextFloat());
        const auto expected = bandValues (processor);

        processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
        send (processor, { MidiMessage::noteOn (1, 60, (juce::uint8) 100) });

        interrupt (processor);
        send (processor, {});
        send (processor, { MidiMessage::noteOn (1, 64, (juce::uint8) 80) });
        // Releases the held notes, so the comparison after MIDI Mode ends sees no open bands.
        send (processor, { MidiMessage::allNotesOff (1) });

        processor.getKelvaneParameters().midiModeParameter->setValue (0.0f);
        send (processor, {});

        EXPECT_EQ (bandValues (processor), expected) << name;
    }
}

// A state saved in MIDI Mode and loaded in MIDI Mode leaves every band silent, because no notes
// are held. The loaded values must appear once the mode is turned off.
TEST_F (MidiTest, ALoadInMidiModeBringsTheLoadedValuesBack)
{
    Kelvane source;
    juce::Random random (17);
    for (auto* parameter : source.getKelvaneParameters().bandLevelParameters)
        parameter->setValue (random.nextFloat());
    source.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    const auto expected = bandValues (source);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    Kelvane processor;
    processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    prepare (processor);
    send (processor, {});

    processor.setStateInformation (state.getData(), (int) state.getSize());
    send (processor, {});
    for (int b = 0; b < 48; ++b)
        ASSERT_EQ (band (processor, b), 0.0f);

    processor.getKelvaneParameters().midiModeParameter->setValue (0.0f);
    send (processor, {});
    EXPECT_EQ (bandValues (processor), expected);
}

// Tries every order of the six actions, 720 permutations each run with and without a block after
// each action. Only the load may replace the band values the processor returns to.
TEST_F (MidiTest, OnlyALoadReplacesTheBandValuesWhateverTheOrder)
{
    // One set of loaded band values, saved once with MIDI Mode off and once on.
    std::vector<float> loaded;
    // Both states carry the same band values, so a load gives the same expected values whichever
    // mode the processor is in.
    juce::MemoryBlock loadWithModeOff, loadWithModeOn;
    {
        Kelvane source;
        juce::Random random (29);
        for (auto* parameter : source.getKelvaneParameters().bandLevelParameters)
            parameter->setValue (random.nextFloat());
        loaded = bandValues (source);
        source.getStateInformation (loadWithModeOff);
        source.getKelvaneParameters().midiModeParameter->setValue (1.0f);
        source.getStateInformation (loadWithModeOn);
    }

    const char* const names[] = { "mode on", "mode off", "load", "prepare", "reset", "host bypass" };
    std::array<int, 6> order { 0, 1, 2, 3, 4, 5 };

    do
    {
        for (const bool blockAfterEach : { false, true })
        {
            Kelvane processor;
            prepare (processor);
            juce::Random random (5);
            for (auto* parameter : processor.getKelvaneParameters().bandLevelParameters)
                parameter->setValue (random.nextFloat());
            auto expected = bandValues (processor);
            send (processor, {});

            juce::String description (blockAfterEach ? "with blocks:" : "without blocks:");

            for (const int action : order)
            {
                description << " " << names[action];

                switch (action)
                {
                    case 0: processor.getKelvaneParameters().midiModeParameter->setValue (1.0f); break;
                    case 1: processor.getKelvaneParameters().midiModeParameter->setValue (0.0f); break;
                    case 2:
                    {
                        // The state loaded matches the processor's current mode, so the load does
                        // not itself switch MIDI Mode on or off.
                        const auto& state = processor.getKelvaneParameters().midiModeParameter->getValue() >= 0.5f ? loadWithModeOn : loadWithModeOff;
                        processor.setStateInformation (state.getData(), (int) state.getSize());
                        expected = loaded;
                        break;
                    }
                    case 3: prepare (processor); break;
                    case 4: processor.reset(); break;
                    default:
                    {
                        juce::AudioBuffer<float> block (2, 256);
                        block.clear();
                        juce::MidiBuffer midi;
                        processor.processBlockBypassed (block, midi);
                        break;
                    }
                }

                // Runs each order a second time with a block after every action, to cover actions
                // that take effect only when a block is processed.
                if (blockAfterEach)
                    send (processor, {});
            }

            // Whatever the mode, a state taken now carries the user's values...
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto element = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            ASSERT_NE (element, nullptr);
            for (int b = 0; b < 48; ++b)
                ASSERT_EQ ((float) element->getDoubleAttribute ("Band" + juce::String (b + 1)), expected[(size_t) b])
                    << description << ", band " << b + 1;

            // ...and they come back when MIDI Mode ends.
            processor.getKelvaneParameters().midiModeParameter->setValue (0.0f);
            // Two blocks after MIDI Mode ends, before the levels are compared.
            send (processor, {});
            send (processor, {});
            ASSERT_EQ (bandValues (processor), expected) << description;
        }
    }
    while (std::next_permutation (order.begin(), order.end()));
}

// Program change, controller 7, polyphonic aftertouch, channel pressure and a SysEx at sample 10
// must leave every band as it was. The event handler must report that it did not handle the SysEx.
TEST_F (MidiTest, OtherMessagesAreIgnored)
{
    Kelvane processor;
    prepare (processor);
    const auto before = bandValues (processor);

    send (processor, { MidiMessage::programChange (1, 5), MidiMessage::controllerEvent (1, 7, 100),
                       MidiMessage::aftertouchChange (1, 69, 50), MidiMessage::channelPressureChange (1, 20) });

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xf7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 10);
    processor.processBlock (block, midi);

    EXPECT_EQ (bandValues (processor), before);
    EXPECT_FALSE (KelvaneProbe::handleMidiEvent (processor, sysex, (int) sizeof (sysex)));
}

namespace
{
    // One configuration for the event-timing suite. PrintTo below uses its name so test output
    // shows which case failed.
    struct EventTimingCase
    {
        const char* name;
        int oversampling;   // choice index
        bool steep;
        bool midiMode;
        bool ringMod;
        bool bypassed;      // the DSP bypass: the engine rests
        int blockSize;
        int eventSpacing;   // at most this many samples between events
    };

    // Lets GoogleTest print a case by its name instead of its raw bytes.
    void PrintTo (const EventTimingCase& c, std::ostream* os) { *os << c.name; }

    class EventTiming : public MidiTest, public ::testing::WithParamInterface<EventTimingCase>
    {
    protected:
        // A message and its absolute sample position across the whole run, not within a block.
        struct TimedMessage { int position; MidiMessage message; };

        // Notes on and off, the wheels and a controller that releases a
        // channel, at random samples.
        static std::vector<TimedMessage> events (int numSamples, int spacing)
        {
            // Fixed seed, so the whole processor and the cut processor get the same event list in
            // every run.
            std::mt19937 random (7);
            std::vector<TimedMessage> list;

            // Each step is random() % spacing, so it can be 0 and put several events on one
            // sample. Steps average about (spacing − 1) / 2, which is why the final check expects
            // more than numSamples / spacing events.
            for (int position = 0; position < numSamples; position += (int) (random() % (uint32_t) spacing))
            {
                const int channel = 1 + (int) (random() % 2u);
                const int note = 30 + (int) (random() % 70u);
                // Out of 16 kinds, 7 are note-ons, 6 are note-offs, 1 is pitch bend, 1 is the
                // modulation wheel and 1 is All Notes Off.
                const auto kind = random() % 16u;
                const auto message = kind < 7  ? MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random() % 127u))
                                   : kind < 13 ? MidiMessage::noteOff (channel, note)
                                   : kind == 13 ? MidiMessage::pitchWheel (channel, (int) (random() % 16384u))
                                   : kind == 14 ? MidiMessage::controllerEvent (channel, 1, (int) (random() % 128u))
                                                : MidiMessage::allNotesOff (channel);
                list.push_back ({ position, message });
            }

            return list;
        }

        static void setUp (Kelvane& processor, const EventTimingCase& c)
        {
            // Converts the choice index into the parameter's 0 to 1 value by dividing by 4, so
            // index 2 becomes 0.5.
            processor.getKelvaneParameters().oversamplingParameter->setValue ((float) c.oversampling / 4.0f);
            processor.getKelvaneParameters().slopeParameter->setValue (c.steep ? 1.0f : 0.0f);
            processor.getKelvaneParameters().midiModeParameter->setValue (c.midiMode ? 1.0f : 0.0f);

            processor.getKelvaneParameters().dspBypassParameter->setValue (c.bypassed ? 0.0f : 1.0f);

            if (c.ringMod)
            {
                processor.getKelvaneParameters().ringModParameter->setValue (1.0f);
                processor.setRingModBands (0x0000f0f0f0f0f0f0ull);
            }

            // Prepares with the case's block size, which is also the size of each whole block in
            // the test.
            prepare (processor, c.blockSize);

            // The resonance glides to its value per stretch of processing,
            // which cuts would change: it settles first.
            run (processor, 24000, constant (0.0f), c.blockSize);
        }
    };
}

// A block is no longer cut at every event that only moves band levels; the
// output must still be the one of a block cut at each event, as a host that
// sent each event at the start of its own block would hear it.
TEST_P (EventTiming, EventsLandAtTheirSamplesAsIfTheBlockWereCutThere)
{
    // Two processors get the same setup. One gets each block whole, with events at their offsets,
    // and the other gets the same audio cut into pieces that each start at an event.
    const auto& c = GetParam();
    Kelvane whole, cut;
    setUp (whole, c);
    setUp (cut, c);

    // Four blocks per case.
    const int numSamples = 4 * c.blockSize;
    const auto list = events (numSamples, c.eventSpacing);
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    // Gaussian noise input, so the filters' output depends on every band level and any timing
    // difference shows in the samples.
    juce::AudioBuffer<float> input (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            input.setSample (ch, i, noise (random));

    size_t next = 0;

    for (int start = 0; start < numSamples; start += c.blockSize)
    {
        const int end = start + c.blockSize;
        juce::AudioBuffer<float> block (2, c.blockSize);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, c.blockSize);

        // Reads the block's events from next without moving it, because the cut loop below uses
        // next to hand the same events out again.
        for (size_t k = next; k < list.size() && list[k].position < end; ++k)
            midi.addEvent (list[k].message, list[k].position - start);

        whole.processBlock (block, midi);

        // The same block as pieces that each start at an event.
        for (int piece = start; piece < end;)
        {
            int pieceEnd = end;
            juce::MidiBuffer pieceMidi;

            for (; next < list.size() && list[next].position < end; ++next)
            {
                if (list[next].position > piece)
                {
                    pieceEnd = list[next].position;
                    break;
                }

                pieceMidi.addEvent (list[next].message, 0);
            }

            juce::AudioBuffer<float> pieceBlock (2, pieceEnd - piece);
            for (int ch = 0; ch < 2; ++ch)
                pieceBlock.copyFrom (ch, 0, input, ch, piece, pieceEnd - piece);

            // Each piece is compared right after it is processed, against the matching part of the
            // whole block's output, which must be equal bit for bit.
            cut.processBlock (pieceBlock, pieceMidi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < pieceEnd - piece; ++i)
                    ASSERT_EQ (block.getSample (ch, piece - start + i), pieceBlock.getSample (ch, i))
                        << "channel " << ch << ", sample " << piece + i;

            piece = pieceEnd;
        }
    }

    // After the run, both processors must hold the same band values and engine levels.
    EXPECT_EQ (bandValues (whole), bandValues (cut));
    EXPECT_TRUE (KelvaneProbe::heldWordsAgree (whole));

    for (int b = 0; b < 48; ++b)
    {
        EXPECT_EQ (probe (KelvaneProbe::engine (whole)).bandLevel (b), probe (KelvaneProbe::engine (cut)).bandLevel (b)) << "band " << b;

        // Nothing is left waiting, whether or not the engine ran.
        const float value = band (whole, b);
        // The expected engine target is the band value squared times 0.99. This must already hold
        // here, with no block left to apply it, whether or not the DSP bypass kept the engine from
        // running.
        EXPECT_EQ (probe (KelvaneProbe::engine (whole)).bandLevelTarget (b), value * value * 0.99f) << "band " << b;
    }

    // Checks that the random list was dense enough to test anything. For spacing 16 and 1024
    // samples, more than 64 events are required.
    EXPECT_GT (list.size(), (size_t) numSamples / (size_t) c.eventSpacing);
}

// The Crowded cases use 2048-sample blocks with steps below 3, so a block gets more than a
// thousand events.
INSTANTIATE_TEST_SUITE_P (Cases, EventTiming,
                          ::testing::Values (EventTimingCase { "Plain", 0, false, false, false, false, 256, 16 },
                                             EventTimingCase { "Steep", 0, true, false, false, false, 256, 16 },
                                             EventTimingCase { "RingModulation", 0, false, false, true, false, 256, 24 },
                                             EventTimingCase { "FourTimes", 2, true, false, false, false, 256, 16 },
                                             EventTimingCase { "MidiMode", 0, true, true, false, false, 256, 16 },
                                             EventTimingCase { "Bypassed", 0, true, false, false, true, 256, 16 },
                                             EventTimingCase { "BypassedAndCrowded", 0, true, false, false, true, 2048, 3 },
                                             // More events than the engine holds for one block.
                                             EventTimingCase { "Crowded", 0, true, false, false, false, 2048, 3 }),
                          [] (const auto& test) { return std::string (test.param.name); });

// Where in the block a note lands, counted from outside: its band's level has
// risen for exactly the samples after the note.
TEST_F (MidiTest, ANoteStartsItsBandRisingAtItsOwnSample)
{
    // Each position puts note 69 at that sample of a 256-sample block. The band's level must match
    // a ramp that ticked only for the samples from that position to the end of the block.
    for (const int position : { 0, 1, 100, 255 })
    {
        Kelvane processor;
        prepare (processor);
        // 24000 samples of silence let band 18 settle before the note arrives.
        silence (processor, 24000);

        const float before = probe (KelvaneProbe::engine (processor)).bandLevel (18);
        const float target = velocity100 * velocity100 * 0.99f;

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (MidiMessage::noteOn (1, 69, (juce::uint8) 100), position);
        processor.processBlock (block, midi);

        // A reference ramp starting at the settled level and aiming at the note's target. It ticks
        // 256 − position times, for example 156 times for position 100.
        LinearRamp expected;
        expected.current = expected.target = before;
        expected.length = (int32_t) std::floor ((double) 0.02f * sampleRate); // the first rise time, 20 ms
        expected.setTarget (target);

        for (int i = position; i < 256; ++i)
            expected.tick();

        EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevelTarget (18), target) << position;
        EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevel (18), expected.current) << position;
    }
}

// The notes' band changes take a path of the audio thread's own; edits of
// other bands from another thread at the same time must all arrive.
TEST_F (MidiTest, BandEditsFromAnotherThreadArriveBetweenDenseNotes)
{
    Kelvane processor;
    prepare (processor);

    std::atomic<bool> stop { false };
    std::atomic<int> edits { 0 };
    std::thread editor ([&]
    {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        // The edited index cycles through 30 + k % 11, so it covers bands 30 to 40.
        for (int k = 0; ! stop; ++k, ++edits)
            processor.getKelvaneParameters().bandLevelParameters[(size_t) (30 + k % 11)]->setValueNotifyingHost (value (random));
    });

    // Notes 40 to 60 stay on bands 3 to 13, away from the edited ones.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // An event every 8 samples, 32 per block, alternating between a note-on and the note-off of
    // the previous note. Notes run 40 to 60, which at 82 Hz and 262 Hz fall on bands 3 and 13.
    for (int i = 0; i < 256; i += 8)
        midi.addEvent ((i / 8) % 2 == 0 ? MidiMessage::noteOn (1, 40 + (i / 8) % 21, (juce::uint8) 90)
                                        : MidiMessage::noteOff (1, 40 + (i / 8 - 1) % 21), i);

    // Keeps going for at least 400 blocks and until the editor has made 1000 edits, so notes and
    // edits overlap for a real stretch.
    for (int blocks = 0; blocks < 400 || edits < 1000; ++blocks)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    stop = true;
    editor.join();
    block.clear();
    // One more block after the editor stops applies its last edits before the targets are checked.
    processor.processBlock (block, midi);

    for (int b = 30; b <= 40; ++b)
    {
        const float v = band (processor, b);
        EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevelTarget (b), v * v * 0.99f) << "band " << b;
    }
}

// A host that prepares again while a note holds a band: the reset closes the
// band's parameter, and the engine follows at the next block.
TEST_F (MidiTest, PreparingAgainClosesTheBandsNotesHeldInTheEngineToo)
{
    // A prepare while a note holds band 18 zeroes the band's value at once. The engine's target
    // follows only at the next block.
    Kelvane processor;
    prepare (processor);
    send (processor, { MidiMessage::noteOn (1, 69, (juce::uint8) 100) });
    ASSERT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).bandLevelTarget (18), velocity100 * velocity100 * 0.99f);

    prepare (processor);
    EXPECT_EQ (band (processor, 18), 0.0f);

    send (processor, {});
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevelTarget (18), 0.0f);
}
