/*
 * End-to-end tests of the Kelvane processing chain, run through the ChainTest fixture and read
 * through probes. They cover the defaults that prepare applies, the mapping between a band's shown
 * value and its level, DSP bypass, band bypass and host bypass, and latency reporting as the
 * oversampling factor changes. They also cover sample-and-hold at different factors, the fades
 * around a factor switch and around a settings load, mono layouts, splitting of oversized blocks,
 * ring modulation, and recovery from non-finite or huge input. Most tests compare one processor's
 * output against a reference processor fed the same deterministic signal.
 */
#include "ChainFixture.h"
#include "KelvaneProbe.h"
#include "BandFilterEngineProbe.h"

#include <limits>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    class ChainTests : public ChainTest {};

    // Builds 2^18 floats in [−0.2, 0.2) from seed 42 and shares them by pointer across copies of
    // the generator. Every call gives the same signal, so two processors get identical input. The
    // samples of channel c sit at index i × 2 + c, masked to the table, so the signal repeats
    // every 2^17 samples.
    std::function<float (int, int)> noise()
    {
        auto values = std::make_shared<std::vector<float>>();
        juce::Random random (42);
        values->resize (1 << 18);
        for (auto& v : *values)
            v = random.nextFloat() * 0.4f - 0.2f;

        return [values] (int i, int c) { return (*values)[(size_t) ((i * 2 + c) & ((1 << 18) - 1))]; };
    }

    struct LatencyListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyReports;
        }
        int latencyReports = 0;
    };

    // Latency of a two-channel JUCE oversampler with `index` half-band polyphase IIR stages
    // (factor 2^index), rounded to whole samples. Index 0 means no oversampling and no latency.
    int referenceLatency (int index)
    {
        if (index == 0)
            return 0;

        juce::dsp::Oversampling<float> reference (2, (size_t) index, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        reference.initProcessing (256);
        return juce::roundToInt (reference.getLatencyInSamples());
    }
}

TEST_F (ChainTests, PrepareAppliesEveryDefault)
{
    Kelvane processor;
    prepare (processor);

    // The default band value 0.5 maps to 0.5 × 0.5 × 0.99 = 0.2475, the rule the next test checks.
    for (int band = 0; band < 48; ++band)
        EXPECT_EQ (probe (KelvaneProbe::engine (processor)).bandLevelTarget (band), 0.5f * 0.5f * 0.99f) << band;

    EXPECT_FLOAT_EQ (probe (KelvaneProbe::engine (processor)).resonanceTarget(), 0.725f);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).inputGainRamp().target, 0.4338f, 1.0e-6f);
    EXPECT_EQ (KelvaneProbe::engine (processor).getSampleRate(), 48000.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // Prepare leaves no pending flag or band change behind.
    EXPECT_EQ (KelvaneProbe::dirtyFlags (processor).load(), 0u);
    EXPECT_EQ (KelvaneProbe::dirtyBands (processor).load(), 0u);
}

TEST_F (ChainTests, ABandPlaysAtTheLevelItsShownValueStandsFor)
{
    // One rule both ways: the level a value plays at, and the value a level shows as.
    for (const float value : { 0.0f, 0.1f, 0.5f, 0.73f, 0.999f, 1.0f })
    {
        Kelvane processor;
        // Set before prepare, so the value must come through prepare's defaults.
        processor.getKelvaneParameters().bandLevelParameters[7]->setValue (value);
        prepare (processor);

        const float level = probe (KelvaneProbe::engine (processor)).bandLevelTarget (7);
        EXPECT_EQ (level, KelvaneDisplaySnapshot::levelOfBandValue (value)) << value;
        // The level is value² × 0.99; for example, 0.73 gives 0.5329 × 0.99 = 0.527571, and 1.0
        // gives 0.99.
        EXPECT_NEAR (level, value * value * 0.99f, 1.0e-7f) << value;
        EXPECT_NEAR (KelvaneDisplaySnapshot::bandValueOfLevel (level), value, 1.0e-6f) << value;
    }
}

TEST (DisplaySnapshotRule, LevelsOutsideTheRangeShowAsItsEnds)
{
    const struct
    {
        float level, shown;
    } cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { -1.0f, 0.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
        { 0.99f, 1.0f }, { 5.0f, 1.0f }, { 1.0e30f, 1.0f }, { std::numeric_limits<float>::infinity(), 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KelvaneDisplaySnapshot::bandValueOfLevel (c.level), c.shown) << c.level;

    // An input value of 2 gives 1.0, not 2² × 0.99 = 3.96.
    EXPECT_EQ (KelvaneDisplaySnapshot::levelOfBandValue (2.0f), 1.0f);
}

TEST_F (ChainTests, BandBypassLeavesTheInputGainAndTheSoftClip)
{
    for (const bool softClip : { true, false })
    {
        Kelvane processor;
        processor.getKelvaneParameters().bandBypassParameter->setValue (1.0f);
        processor.getKelvaneParameters().softClipParameter->setValue (softClip ? 1.0f : 0.0f);
        prepare (processor);

        // 24000 samples (0.5 s) lets ramps settle, and only the last sample is compared.
        const auto out = run (processor, 24000, constant (0.5f));
        // With the bands bypassed, the output is tanh of the input times the gain target, and the
        // soft clip applies tanh once more.
        const float engineOut = std::tanh (0.5f * probe (KelvaneProbe::engine (processor)).inputGainRamp().target);
        const float expected = softClip ? std::tanh (engineOut) : engineOut;

        EXPECT_NEAR (out.getSample (0, 23999), expected, 2.0e-6f);
        EXPECT_NEAR (out.getSample (1, 23999), expected, 2.0e-6f);
    }
}

TEST_F (ChainTests, DspBypassCrossfadesIntoExactlyTheInputAndBack)
{
    Kelvane processor;
    prepare (processor);
    const auto signal = noise();

    run (processor, 4800, signal);
    processor.getKelvaneParameters().dspBypassParameter->setValue (0.0f);

    // 25 ms at 48 kHz is 1200 samples; the chunk after that is the dry copy.
    const auto out = run (processor, 4800, [&] (int i, int c) { return signal (4800 + i, c); });
    // 600 samples in, the output is still partly wet.
    EXPECT_NE (out.getSample (0, 600), signal (4800 + 600, 0));

    // Allows one 256-sample block beyond the 1200-sample fade before the output must equal the
    // input bit for bit.
    for (int i = 1200 + 256; i < 4800; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (out.getSample (c, i), signal (4800 + i, c)) << i;

    EXPECT_TRUE (KelvaneProbe::bypassCrossfade (processor).isFullyBypassed());

    processor.getKelvaneParameters().dspBypassParameter->setValue (1.0f);
    const auto back = run (processor, 2400, [&] (int i, int c) { return signal (9600 + i, c); });
    EXPECT_FALSE (KelvaneProbe::bypassCrossfade (processor).isFullyBypassed());
    // Switching back brings the processed signal back within 2000 samples.
    EXPECT_NE (back.getSample (0, 2000), signal (9600 + 2000, 0));
}

TEST_F (ChainTests, LatencyFollowsTheFactorAndIsReportedOnlyWhenItChanges)
{
    Kelvane processor;
    LatencyListener listener;
    processor.addListener (&listener);
    prepare (processor);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    int expectedReports = 0;
    int previousLatency = 0;

    // Index i is set as i / 4, ending back at 0, and 1024 samples are run at each setting.
    for (int index : { 1, 2, 3, 4, 0 })
    {
        processor.getKelvaneParameters().oversamplingParameter->setValue ((float) index / 4.0f);
        run (processor, 1024, constant (0.0f));

        const int latency = referenceLatency (index);
        // A report is expected only when the latency differs from the previous one.
        expectedReports += latency != previousLatency ? 1 : 0;
        previousLatency = latency;

        EXPECT_EQ (KelvaneProbe::oversamplingIndex (processor), index);
        EXPECT_EQ (processor.getLatencySamples(), latency) << index;
        EXPECT_EQ (listener.latencyReports, expectedReports) << index;
    }

    EXPECT_GE (expectedReports, 3);

    // Preparing again at the same factor reports nothing new.
    processor.getKelvaneParameters().oversamplingParameter->setValue (1.0f);
    run (processor, 1024, constant (0.0f));
    const int reports = listener.latencyReports;
    // Preparing again at the same factor must not raise a new latency report.
    prepare (processor);
    run (processor, 1024, constant (0.0f));
    EXPECT_EQ (listener.latencyReports, reports);
    EXPECT_GT (processor.getLatencySamples(), 0);

    processor.removeListener (&listener);
}

TEST_F (ChainTests, HostBypassPassesTheInputWithTheReportedDelay)
{
    const auto signal = sine (220.0, 0.25f);

    Kelvane atOff;
    prepare (atOff);
    const auto direct = run (atOff, 4096, signal, 256, true);

    // With no oversampling, host bypass is an exact copy of the input.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (direct.getSample (0, i), signal (i, 0)) << i;

    Kelvane oversampled;
    oversampled.getKelvaneParameters().oversamplingParameter->setValue (1.0f);
    prepare (oversampled);
    const int latency = oversampled.getLatencySamples();
    ASSERT_GT (latency, 0);

    const auto delayed = run (oversampled, 9600, signal, 256, true);

    double error = 0.0;
    // Compares the second half on the right channel against the input delayed by the reported
    // latency.
    for (int i = 4800; i < 9600; ++i)
        error = std::max (error, (double) std::abs (delayed.getSample (1, i) - signal (i - latency, 1)));

    EXPECT_LT (error, 0.01);
}

TEST_F (ChainTests, BandsSitAtTheSameFrequenciesAtEveryFactor)
{
    Kelvane plain, oversampled;
    oversampled.getKelvaneParameters().oversamplingParameter->setValue (1.0f);
    prepare (plain);
    prepare (oversampled);
    // A value of 1.0 is index 4, which is factor 16.
    ASSERT_EQ (KelvaneProbe::engine (oversampled).getOversamplingFactor(), 16);

    for (int band = 0; band < 48; ++band)
    {
        EXPECT_EQ (probe (KelvaneProbe::engine (plain)).bandCentre (band), probe (KelvaneProbe::engine (oversampled)).bandCentre (band)) << band;
        EXPECT_EQ (probe (KelvaneProbe::engine (plain)).bandLowEdge (band), probe (KelvaneProbe::engine (oversampled)).bandLowEdge (band)) << band;
    }

    // Well below the host's Nyquist frequency the responses agree; near it
    // the bands of a digital filter narrow differently at each rate.
    for (double frequency : { 120.0, 460.0, 1000.0, 2000.0 })
    {
        double levels[2] {};

        for (int factor : { 0, 4 })
        {
            Kelvane processor;
            processor.getKelvaneParameters().oversamplingParameter->setValue (static_cast<float> (factor) / 4.0f);
            prepare (processor);
            const auto out = run (processor, 24000, sine (frequency));
            // RMS in dB over the second half; index factor / 4 maps settings 0 and 4 to slots 0
            // and 1.
            levels[factor / 4] = 20.0 * std::log10 (rms (out, 0, 12000, 24000));
        }

        // The two levels agree within 0.2 dB at each test frequency.
        EXPECT_NEAR (levels[1], levels[0], 0.2) << frequency << " Hz";
    }
}

TEST_F (ChainTests, SampleAndHoldKeepsFourHostSamples)
{
    Kelvane processor;
    processor.getKelvaneParameters().downsampleParameter->setValue (1.0f);
    prepare (processor);

    // A downsample value of 1.0 holds each value for four host samples at factor 1.
    const auto out = run (processor, 4096, noise());

    // Held samples still pass the dry/wet mix, which may round them by a step.
    for (int i = 2048; i < 4096; i += 4)
        for (int k = 1; k < 4; ++k)
            ASSERT_NEAR (out.getSample (0, i + k), out.getSample (0, i), 1.0e-6f) << i + k;

    // Successive holds take new values.
    EXPECT_NE (out.getSample (0, 2048), out.getSample (0, 2052));
}

TEST_F (ChainTests, SampleAndHoldAtSixteenTimesHoldsSixtyFourSamples)
{
    Kelvane processor;
    processor.getKelvaneParameters().downsampleParameter->setValue (1.0f);
    processor.getKelvaneParameters().oversamplingParameter->setValue (1.0f);
    prepare (processor);
    ASSERT_EQ (KelvaneProbe::oversamplingIndex (processor), 4);

    // 4096 samples at the oversampled rate, which is 256 host samples × 16.
    std::vector<float> left (16 * 256), right (16 * 256);
    auto signal = noise();

    // The same input is fed four times so the state settles. processCore works in place, so the
    // arrays are refilled on each pass.
    for (int pass = 0; pass < 4; ++pass)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = signal ((int) i, 0);
            right[i] = signal ((int) i, 1);
        }

        KelvaneProbe::processCore (processor, left.data(), right.data(), (int) left.size());
    }

    // At factor 16 a hold spans 4 × 16 = 64 samples.
    for (size_t i = 0; i < left.size(); i += 64)
    {
        for (size_t k = 1; k < 64; ++k)
            ASSERT_NEAR (left[i + k], left[i], 1.0e-6f) << i + k;

        if (i > 0)
        {
            EXPECT_GT (std::abs (left[i] - left[i - 1]), 1.0e-6f) << i;
        }
    }
}

TEST_F (ChainTests, OversamplingSwitchFadesOutSwitchesInSilenceAndFadesIn)
{
    Kelvane processor;
    processor.getKelvaneParameters().dspBypassParameter->setValue (0.0f); // the chain passes its input: only the switch shapes it
    prepare (processor);
    run (processor, 2400, constant (1.0f));

    processor.getKelvaneParameters().oversamplingParameter->setValue (0.25f);
    // 100-sample blocks make the fade cross block boundaries.
    const auto out = run (processor, 2400, constant (1.0f), 100);

    // 5 ms at 48 kHz: 240 samples down, one silent sample, 240 samples up.
    for (int i = 0; i < 240; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (239 - i) / 240.0))) << i;

    EXPECT_EQ (out.getSample (0, 239), 0.0f);
    EXPECT_GT (std::abs (out.getSample (0, 240)), 0.0f);
    EXPECT_EQ (KelvaneProbe::oversamplingIndex (processor), 1);
    // After the switch, the reported latency matches index 1.
    EXPECT_EQ (processor.getLatencySamples(), referenceLatency (1));
}

TEST_F (ChainTests, ASwitchTakenBackWithinTheFadeNeverSwitches)
{
    Kelvane processor;
    LatencyListener listener;
    processor.addListener (&listener);
    processor.getKelvaneParameters().dspBypassParameter->setValue (0.0f);
    prepare (processor);
    run (processor, 2400, constant (1.0f));

    // Asks for factor 16, then takes it back after 96 samples, inside the 240-sample fade-out.
    processor.getKelvaneParameters().oversamplingParameter->setValue (1.0f);
    const auto down = run (processor, 96, constant (1.0f), 32);
    processor.getKelvaneParameters().oversamplingParameter->setValue (0.0f);
    const auto up = run (processor, 480, constant (1.0f), 32);

    EXPECT_EQ (KelvaneProbe::oversamplingIndex (processor), 0);
    EXPECT_EQ (listener.latencyReports, 0);
    // The output is partway down the fade, neither full nor past halfway.
    EXPECT_LT (down.getSample (0, 95), 1.0f);
    EXPECT_GT (down.getSample (0, 95), 0.5f);
    // The fade came back up to 1.0 and no latency report was sent, so no switch happened.
    EXPECT_EQ (up.getSample (0, 479), 1.0f);

    processor.removeListener (&listener);
}

TEST_F (ChainTests, MonoLayoutsProcessBothChannelsOfTheCopy)
{
    const auto signal = noise();
    const auto mono = [&] (int i, int) { return signal (i, 0); };

    Kelvane stereo;
    prepare (stereo);
    // The reference is processed in stereo with the same mono signal on both channels.
    const auto reference = run (stereo, 4096, mono);

    using Set = juce::AudioChannelSet;

    for (const auto& outputs : { Set::mono(), Set::stereo() })
    {
        Kelvane processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (outputs);
        // Both mono-in/mono-out and mono-in/stereo-out must be accepted.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        prepare (processor);

        juce::AudioBuffer<float> block (outputs.size(), 256);
        juce::MidiBuffer midi;

        for (int start = 0; start < 4096; start += 256)
        {
            // Clearing leaves any second channel silent, so matching the reference shows the
            // processor filled it from channel 0.
            block.clear();
            for (int i = 0; i < 256; ++i)
                block.setSample (0, i, mono (start + i, 0));

            processor.processBlock (block, midi);

            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < outputs.size(); ++c)
                    ASSERT_EQ (block.getSample (c, i), reference.getSample (c, start + i)) << outputs.getDescription() << " " << start + i;
        }
    }
}

TEST_F (ChainTests, ALoadFadesTheOutputInOverAHundredAndFiftyMilliseconds)
{
    Kelvane processor;
    processor.getKelvaneParameters().bandBypassParameter->setValue (1.0f);
    processor.getKelvaneParameters().softClipParameter->setValue (0.0f);
    prepare (processor);
    const auto settled = run (processor, 24000, constant (0.5f));
    const float full = settled.getSample (0, 23999);

    const auto element = processor.createSettingsXml();
    // Reapplies the processor's own settings, which must start the load fade.
    processor.applySettingsXml (element.get(), true);
    const auto out = run (processor, 9600, constant (0.5f));

    // At 75 ms (3600 samples) the output is still below 70 %. By 7250 samples (just over 150 ms,
    // i.e. 7200 samples) it is at full level.
    EXPECT_LT (std::abs (out.getSample (0, 0)), full * 0.01f);
    EXPECT_LT (out.getSample (0, 3600), full * 0.7f);
    EXPECT_NEAR (out.getSample (0, 7250), full, 1.0e-5f);
}

TEST_F (ChainTests, BlocksLargerThanPreparedAreCutIntoChunks)
{
    const auto signal = noise();

    Kelvane inSmallBlocks;
    prepare (inSmallBlocks, 250);
    const auto reference = run (inSmallBlocks, 8000, signal, 250);

    Kelvane inLargeBlocks;
    prepare (inLargeBlocks, 250);
    // The largest chunk the chain processes equals the prepared block size.
    EXPECT_EQ (KelvaneProbe::maximumChunk (inLargeBlocks), 250);
    // 1000-sample host blocks are four times the prepared size, yet they must match the 250-sample
    // run within 1e-6.
    const auto out = run (inLargeBlocks, 8000, signal, 1000);

    for (int i = 0; i < 8000; ++i)
        ASSERT_NEAR (out.getSample (0, i), reference.getSample (0, i), 1.0e-6f) << i;
}

TEST_F (ChainTests, HostBypassResetsOnlyWhenItBegins)
{
    Kelvane processor;
    prepare (processor);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    processor.processBlock (block, midi);
    // Note 69 drives band 18 at velocity 100 / 127.
    EXPECT_FLOAT_EQ (KelvaneProbe::bandValue (processor, 18), 100.0f / 127.0f);

    midi.clear();
    // The first bypassed block resets the chain, dropping the held note's band value to 0.
    processor.processBlockBypassed (block, midi);
    EXPECT_EQ (KelvaneProbe::bandValue (processor, 18), 0.0f) << "the bypass reset lets go of held notes";
    EXPECT_EQ (processor.getKelvaneParameters().bandLevelParameters[18]->getValue(), 0.5f) << "the notes never write the parameter";

    processor.getKelvaneParameters().bandLevelParameters[18]->setValue (0.7f);
    processor.processBlockBypassed (block, midi);
    // A second bypassed block followed by processing must not reset again, so the new 0.7 holds.
    processor.processBlock (block, midi);
    EXPECT_FLOAT_EQ (KelvaneProbe::bandValue (processor, 18), 0.7f) << "no second reset closed it";
}

TEST_F (ChainTests, TheSwitchAndItsLatencyReportGoOnUnderHostBypass)
{
    Kelvane processor;
    LatencyListener listener;
    processor.addListener (&listener);
    prepare (processor);

    // A value of 0.5 is index 2.
    processor.getKelvaneParameters().oversamplingParameter->setValue (0.5f);
    run (processor, 2048, constant (0.1f), 256, true);

    EXPECT_EQ (KelvaneProbe::oversamplingIndex (processor), 2);
    EXPECT_EQ (processor.getLatencySamples(), referenceLatency (2));
    // The switch completed under host bypass and reported its latency exactly once.
    EXPECT_EQ (listener.latencyReports, 1);

    processor.removeListener (&listener);
}

TEST_F (ChainTests, RingModulationMultipliesByTheChosenBandsCarrier)
{
    const auto signal = sine (1000.0, 0.2f);

    auto render = [&] (bool ringMod, uint64_t bands)
    {
        Kelvane processor;
        processor.getKelvaneParameters().ringModParameter->setValue (ringMod ? 1.0f : 0.0f);
        processor.setRingModBands (bands);
        prepare (processor);
        return run (processor, 24000, signal);
    };

    const auto plain = render (false, 0);
    const auto unitCarrier = render (true, 0);
    // The mask selects bits 32 to 35 as carrier bands.
    const auto modulated = render (true, 0x000f00000000ull);

    // With no band chosen the carrier is 1: only the 5 Hz DC blocker acts.
    double differenceToPlain = 0.0, modulationChange = 0.0;
    // Compares the second half against the run without ring modulation.
    for (int i = 12000; i < 24000; ++i)
    {
        differenceToPlain = std::max (differenceToPlain, (double) std::abs (unitCarrier.getSample (0, i) - plain.getSample (0, i)));
        modulationChange = std::max (modulationChange, (double) std::abs (modulated.getSample (0, i) - plain.getSample (0, i)));
    }

    EXPECT_LT (differenceToPlain, 0.002);
    EXPECT_GT (modulationChange, 0.01);
}

TEST_F (ChainTests, ANonFiniteOrOverflowingSampleIsForgottenWithinOneBlock)
{
    // NaN, both infinities, and 3e38, which is close to the largest float.
    const float poisons[] = { std::nanf (""), INFINITY, -INFINITY, 3.0e38f };
    const auto signal = noise();
    // The poison lands at sample 8 × 256 + 100 = 2148 of one channel.
    constexpr int block = 256, poisonedBlock = 8, blocks = 40;

    // Covers every oversampling index from 0 to 4, with and without ring modulation.
    for (int index = 0; index <= 4; ++index)
    {
        for (const bool ringMod : { false, true })
        {
            auto render = [&] (float poison, int poisonedChannel)
            {
                Kelvane processor;
                processor.getKelvaneParameters().oversamplingParameter->setValue ((float) index / 4.0f);
                processor.getKelvaneParameters().ringModParameter->setValue (ringMod ? 1.0f : 0.0f);
                processor.setRingModBands (ringMod ? 0x00ff00000000ull : 0);
                processor.getKelvaneParameters().slopeParameter->setValue (1.0f);
                prepare (processor, block);

                return run (processor, block * blocks, [&] (int i, int c)
                {
                    return i == poisonedBlock * block + 100 && c == poisonedChannel ? poison : signal (i, c);
                }, block);
            };

            // Channel −1 never matches, so this run is clean.
            const auto clean = render (0.0f, -1);

            // The left channel alone, and the right channel alone: each has its own state.
            for (const int poisonedChannel : { 0, 1 })
            {
                for (const float poison : poisons)
                {
                    const auto output = render (poison, poisonedChannel);
                    const auto description = juce::String (1 << index) + "x, ring " + (ringMod ? "on" : "off") + ", "
                                             + juce::String (poison) + (poisonedChannel == 0 ? " on the left" : " on the right");

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block * blocks; ++i)
                            ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << description << ", channel " << c << ", sample " << i;

                    // Before it arrived nothing differs; soon after, the level is what it would have been.
                    const int late = (blocks - 10) * block;

                    for (int c = 0; c < 2; ++c)
                    {
                        // Before the poisoned block, the output must be bit-identical to the clean
                        // run.
                        for (int i = 0; i < poisonedBlock * block; ++i)
                            ASSERT_EQ (output.getSample (c, i), clean.getSample (c, i)) << description << ", channel " << c;

                        const double expected = rms (clean, c, late, blocks * block);
                        // Within 12 % of the clean run's RMS.
                        EXPECT_NEAR (rms (output, c, late, blocks * block), expected, expected * 0.12) << description << ", channel " << c;
                    }
                }
            }
        }
    }
}

TEST_F (ChainTests, RingModulationRecoversFromAHugeInput)
{
    // A block of 1e20 squares beyond float in the carrier's power: its
    // envelope must not stay there.
    const auto signal = noise();
    // Three seconds at 48 kHz leaves time to recover.
    constexpr int length = 48000 * 3;

    auto render = [&] (bool spike)
    {
        Kelvane processor;
        processor.getKelvaneParameters().ringModParameter->setValue (1.0f);
        processor.setRingModBands (0x00ff00000000ull);
        prepare (processor);
        // Samples 4096 to 4351 are replaced by 1e20 when spike is set.
        return run (processor, length, [&] (int i, int c) { return spike && i >= 4096 && i < 4352 ? 1.0e20f : signal (i, c); });
    };

    const auto clean = render (false);
    const auto output = render (true);
    // Measured over the last 0.5 s of the run.
    const double expected = rms (clean, 0, length - 24000, length);
    EXPECT_NEAR (rms (output, 0, length - 24000, length), expected, expected * 0.12);
}
