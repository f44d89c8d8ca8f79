// The product's oversampler against JUCE's own with the same settings: the
// same samples up and down to the bit, through resets, and the same latency.

#include "processor/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using kelvane::HalfBandOversampler;

namespace
{
    using Juce = juce::dsp::Oversampling<float>;

    // Compares bit patterns rather than values, so both chains must give identical floats, down to
    // the sign of zero and any NaN payload.
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // What the chain does to the oversampled signal, in place, on both.
    void shape (juce::dsp::AudioBlock<float> block)
    {
        // Both upsampled blocks get the same tanh(3x) before going down, so the downsampling
        // filters work on content that upsampling alone did not produce.
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                block.setSample ((int) c, (int) i, std::tanh (3.0f * block.getSample ((int) c, (int) i)));
    }
}

TEST (HalfBandOversampler, GivesJucesSamplesAndLatencyForEveryFactor)
{
    // Stage counts 1 to 4 give factors of 2, 4, 8 and 16, since each stage doubles the rate.
    for (int stages = 1; stages <= 4; ++stages)
    {
        SCOPED_TRACE (stages);
        constexpr int maximumBlock = 256;

        // Two channels, polyphase IIR half-band filters, maximum quality and integer latency: the
        // settings the product's oversampler must match bit for bit.
        Juce reference (2, (size_t) stages, Juce::filterHalfBandPolyphaseIIR, true, true);
        HalfBandOversampler oversampler (stages);

        reference.initProcessing (maximumBlock);
        oversampler.initProcessing (maximumBlock);

        EXPECT_EQ (oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
        EXPECT_EQ (oversampler.getOversamplingFactor(), reference.getOversamplingFactor());

        // The seed differs per stage count, so each factor hears its own noise while every run
        // repeats exactly.
        juce::Random random (1234 + stages);
        juce::AudioBuffer<float> a (2, maximumBlock), b (2, maximumBlock);
        // Whole, odd and one-sample blocks; silence long enough for the
        // states to reach the smallest values; a reset in between.
        const int lengths[] = { 256, 1, 17, 255, 256, 3, 128, 256, 256, 256, 256, 64, 200 };
        int block = 0;

        for (int round = 0; round < 3; ++round)
        {
            for (const int length : lengths)
            {
                // Every fifth block is silent; 13 lengths per round and a counter that keeps
                // running across rounds put the silent blocks at different lengths in each round.
                const bool silent = block % 5 == 4;

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                    {
                        const float v = silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f;
                        a.setSample (c, i, v);
                        b.setSample (c, i, v);
                    }

                // The blocks cover only the first length samples of each buffer, so most calls are
                // shorter than the prepared 256.
                juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), 2, (size_t) length);
                juce::dsp::AudioBlock<float> blockB (b.getArrayOfWritePointers(), 2, (size_t) length);

                auto upA = reference.processSamplesUp (blockA);
                auto upB = oversampler.processSamplesUp (blockB);
                ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
                // For example, 17 samples at 3 stages must come up as 17 << 3 = 136 samples.
                ASSERT_EQ (upB.getNumSamples(), (size_t) length << stages);

                for (int c = 0; c < 2; ++c)
                    for (size_t i = 0; i < upA.getNumSamples(); ++i)
                        ASSERT_TRUE (sameBits (upA.getSample (c, (int) i), upB.getSample (c, (int) i)))
                            << "up, block " << block << " channel " << c << " sample " << i;

                shape (upA);
                shape (upB);
                // Downsampling writes back into the original-rate blocks, so a and b hold the
                // outputs compared next.
                reference.processSamplesDown (blockA);
                oversampler.processSamplesDown (blockB);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        ASSERT_TRUE (sameBits (a.getSample (c, i), b.getSample (c, i)))
                            << "down, block " << block << " channel " << c << " sample " << i;

                ++block;
            }

            // Both are reset after each round, so the next round also checks that the two reach
            // the same cleared state.
            reference.reset();
            oversampler.reset();
        }
    }
}

TEST (HalfBandOversampler, ResetForgetsEverythingHeard)
{
    for (int stages = 1; stages <= 4; ++stages)
    {
        SCOPED_TRACE (stages);
        HalfBandOversampler used (stages), fresh (stages);
        used.initProcessing (64);
        fresh.initProcessing (64);

        juce::AudioBuffer<float> loud (2, 64), x (2, 64), y (2, 64);

        // An alternating ±0.9 signal at the highest frequency fills the filter states with large
        // values that a reset must clear.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                loud.setSample (c, i, (i & 1) != 0 ? 0.9f : -0.9f);

        juce::dsp::AudioBlock<float> loudBlock (loud);
        used.processSamplesUp (loudBlock);
        used.processSamplesDown (loudBlock);
        // Reset after one loud block; from here on the used instance must behave as if it never
        // heard anything.
        used.reset();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
            {
                const auto v = 0.25f * (float) std::sin (0.1 * i);
                x.setSample (c, i, v);
                y.setSample (c, i, v);
            }

        // The same sine goes to the used and the fresh instance, and their outputs must match bit
        // for bit.
        juce::dsp::AudioBlock<float> xBlock (x), yBlock (y);
        used.processSamplesUp (xBlock);
        used.processSamplesDown (xBlock);
        fresh.processSamplesUp (yBlock);
        fresh.processSamplesDown (yBlock);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (sameBits (x.getSample (c, i), y.getSample (c, i))) << c << " " << i;
    }
}
