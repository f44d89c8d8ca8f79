/*
 * Tests that the processor makes no heap allocations while it processes audio. Each check resets
 * the counter with resetAudioThreadAllocations, runs code inside an AudioThreadScope and reads
 * audioThreadAllocationCount. The first test shows that the counter sees allocations at all. The
 * second plays a scripted 401-block session with MIDI, parameter changes, state loads and
 * oversampling switches, and checks after every block that the count is still zero. The third
 * sends large sysex messages and dense note traffic in buffers sized exactly to their events,
 * while the latency changes under a listener.
 */
#include "ChainFixture.h"
#include "AudioThreadAllocations.h"
#include "KelvaneProbe.h"

#include <cstdlib>
#include <new>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // A host transport that plays at 128 bpm.
    struct PlayingTransport : juce::AudioPlayHead
    {
        // Builds a fresh position from quarterNotes on each call. The time in seconds is
        // quarterNotes × 60 / 128; for example, 2 quarter notes give 0.9375 s.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setIsPlaying (true);
            info.setPpqPosition (quarterNotes);
            info.setTimeInSeconds (quarterNotes * 60.0 / 128.0);
            return info;
        }

        // The test advances this after each block; the processor reads it through getPosition.
        double quarterNotes = 0.0;
    };

    class AudioThreadAllocationTest : public ChainTest {};

    // The optimiser must assume the pointer is read.
    void escape (void* pointer)
    {
        // The pointer is an input operand and memory is clobbered, so the compiler has to keep the
        // allocation that produced it.
        asm volatile ("" : : "r" (pointer) : "memory");
    }
}

TEST_F (AudioThreadAllocationTest, CountingSeesAnAllocation)
{
    resetAudioThreadAllocations();
    {
        AudioThreadScope scope;
        // Both pointers escape, so no compiler may remove a pair (Clang drops
        // an unused new/delete or malloc/free pair in Release).
        auto* p = new int (3);
        escape (p);
        delete p;
        void* q = std::malloc (16);
        escape (q);
        std::free (q);
    }
    // Two allocating calls were made inside the scope, and exactly two are expected.
    EXPECT_EQ (audioThreadAllocationCount(), 2);
}

TEST_F (AudioThreadAllocationTest, AScriptedSessionAllocatesNothingOnTheAudioThread)
{
    Kelvane processor;
    PlayingTransport transport;
    // The play head is attached before prepare so the processor sees a transport from the start.
    processor.setPlayHead (&transport);
    prepare (processor, 512);

    // A second processor exists only to produce a saved state with MIDI mode, ring modulation and
    // the 0x0f0f0f band mask. The loop loads that state every 45 steps.
    Kelvane source;
    source.getKelvaneParameters().midiModeParameter->setValue (1.0f);
    source.getKelvaneParameters().ringModParameter->setValue (1.0f);
    source.setRingModBands (0x0f0f0f);
    juce::MemoryBlock midiModeState;
    source.getStateInformation (midiModeState);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    juce::Random random (5);
    // The count is reset once, so it accumulates over all 401 steps. The assert after each block
    // therefore names the first step that allocated.
    resetAudioThreadAllocations();
    int maximumOversampling = 0;
    bool sawMidiMode = false;

    for (int step = 0; step < 401; ++step)
    {
        // What the host and the editor do between blocks, on their own threads.
        midi.clear();
        const int note = 30 + random.nextInt (60);
        // Each note on and its note off land at random sample offsets within the 512-sample block,
        // on channels 1 to 3 in turn.
        midi.addEvent (juce::MidiMessage::noteOn (1 + step % 3, note, (juce::uint8) (1 + random.nextInt (126))), random.nextInt (512));
        midi.addEvent (juce::MidiMessage::noteOff (1 + step % 3, note), random.nextInt (512));
        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (512));
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), random.nextInt (512));
        midi.addEvent (juce::MidiMessage::programChange (1, 3), random.nextInt (512));

        if (step % 37 == 0)
            midi.addEvent (juce::MidiMessage::allSoundOff (2), 100);
        if (step % 41 == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
        if (step % 13 == 0)
            processor.getKeyboardState().noteOn (1, 60 + step % 12, 0.8f);

        for (int i = 0; i < 6; ++i)
        {
            // Picks one of the first 68 parameters. DSP bypass is left out because its value is
            // scripted below.
            auto* parameter = processor.getParameters()[random.nextInt (68)];
            if (parameter != processor.getKelvaneParameters().dspBypassParameter)
                parameter->setValue (random.nextFloat());
        }

        // Runs at steps 10, 60, 110, 160 and 210, with (step / 50) % 5 giving values 0, 0.25, 0.5,
        // 0.75 and 1.0. Step 210 therefore reaches index 4, which the final check expects.
        if (step % 50 == 10)
            processor.getKelvaneParameters().oversamplingParameter->setValue ((float) ((step / 50) % 5) / 4.0f);
        // Every 30 steps: MIDI mode turns on at multiples of 60 and off at the others.
        if (step % 30 == 0)
            processor.getKelvaneParameters().midiModeParameter->setValue (step % 60 == 0 ? 1.0f : 0.0f);
        if (step % 45 == 0)
            processor.setStateInformation (midiModeState.getData(), (int) midiModeState.getSize());
        if (step % 70 == 0)
            processor.setRingModBands ((uint64_t) random.nextInt64());
        // Steps 0, 180 and 360 write 0. Steps 90, 270 and 400 write 1, so the last block runs with
        // the chain active.
        if (step % 90 == 0 || step == 400)
            processor.getKelvaneParameters().dspBypassParameter->setValue (step % 180 == 0 && step < 400 ? 0.0f : 1.0f);

        processor.getKelvaneParameters().tripSyncParameter->setValue (step % 20 < 10 ? 1.0f : 0.0f);
        // Advances one block: 512 / 48000 s × 128 / 60 quarters per second ≈ 0.02276 quarter
        // notes.
        transport.quarterNotes += 512.0 / 48000.0 * 128.0 / 60.0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);

        {
            AudioThreadScope scope;

            // Host bypass runs at steps 24, 49, 74 and so on. Step 400 is excluded so the last
            // block processes normally.
            if (step % 25 == 24 && step < 400)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        }

        // Because the count is cumulative, any allocation so far fails here.
        ASSERT_EQ (audioThreadAllocationCount(), 0) << "step " << step;
        maximumOversampling = juce::jmax (maximumOversampling, KelvaneProbe::oversamplingIndex (processor));
        sawMidiMode |= KelvaneProbe::engine (processor).isMidiGrid();
    }

    // The session went through what it meant to.
    EXPECT_EQ (maximumOversampling, 4);
    EXPECT_TRUE (sawMidiMode);
    // The engine's analysis saw signal during the session.
    EXPECT_GT (KelvaneProbe::engine (processor).displayAnalysis (20), 0.0f);

    // The transport was declared after the processor, so it is destroyed first; the play head is
    // detached before then.
    processor.setPlayHead (nullptr);
}

TEST_F (AudioThreadAllocationTest, AnyMidiAHostCanSendAllocatesNothing)
{
    Kelvane processor;
    prepare (processor, 256);

    // A listener, as every host attaches, told of each latency change below.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts only the change notifications flagged as latency changes.
            latencyReports += details.latencyChanged ? 1 : 0;
        }
        std::atomic<int> latencyReports { 0 };
    } listener;
    processor.addListener (&listener);

    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (8);

    for (int step = 0; step < 60; ++step)
    {
        // Built as a host builds it: exactly as large as its events, nothing spare.
        juce::MidiBuffer midi;
        // A length of 1 makes the first and last byte the same, so that message is the single byte
        // 0xf7. The 70000-byte message is far larger than any typical block's MIDI.
        for (const int length : { 1, 2, 3, 9, 64, 1000, 70000 })
        {
            std::vector<juce::uint8> sysex ((size_t) length, 0x11);
            sysex.front() = 0xf0;
            sysex.back() = 0xf7;
            midi.addEvent (sysex.data(), length, random.nextInt (256));
        }

        for (int i = 0; i < 600; ++i)
        {
            const int note = 20 + random.nextInt (100);
            // Alternates note on and note off on random channels at random offsets, giving 600
            // events per block.
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1 + random.nextInt (16), note, (juce::uint8) 90)
                                      : juce::MidiMessage::noteOff (1 + random.nextInt (16), note), random.nextInt (256));
        }

        midi.addEvent (juce::MidiMessage::allSoundOff (3), 128);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 7);

        // The strip queues notes meanwhile; the oversampling switch changes the latency.
        for (int i = 0; i < 40; ++i)
            processor.getKeyboardState().noteOn (1, 30 + i, 0.5f);

        // At steps 0, 10, …, 50, (step / 10) % 5 gives indices 0, 1, 2, 3, 4 and 0. These are
        // switches that change the latency, and the final check counts them.
        if (step % 10 == 0)
            processor.getKelvaneParameters().oversamplingParameter->setValue ((float) ((step / 10) % 5) / 4.0f);
        if (step == 30)
            processor.getKelvaneParameters().midiModeParameter->setValue (1.0f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);

        // This test resets on every step, so each assert covers one block only.
        resetAudioThreadAllocations();
        {
            AudioThreadScope scope;
            processor.processBlock (block, midi);
        }
        ASSERT_EQ (audioThreadAllocationCount(), 0) << "step " << step;
    }

    EXPECT_GE (listener.latencyReports.load(), 3) << "the latency did change under the listener";
    processor.removeListener (&listener);
}
