/*
 * Fixture for driving a Kelvane processor the way a host does. prepare sets the rate and block
 * size and then calls prepareToPlay. run feeds a generated stereo signal through the processor in
 * host-sized blocks and collects the output. sine and constant make signal generators, and rms
 * measures a channel over a sample range.
 */
#pragma once

#include "ProcessorFixture.h"

#include <cmath>
#include <functional>

namespace kelvane::testing
{
    // Drives a processor the way a host does: prepare, then blocks.
    class ChainTest : public ProcessorTest
    {
    protected:
        static constexpr double sampleRate = 48000.0;

        static void prepare (Kelvane& processor, int blockSize = 256, double rate = sampleRate)
        {
            // The rate and block size are recorded on the processor before prepareToPlay, as a
            // host does.
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        }

        // Processes a stereo signal made by generate (sample index, channel) in
        // host blocks; returns both output channels.
        static juce::AudioBuffer<float> run (Kelvane& processor, int numSamples,
                                             const std::function<float (int, int)>& generate,
                                             int blockSize = 256, bool bypassed = false)
        {
            juce::AudioBuffer<float> output (2, numSamples);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int start = 0; start < numSamples; start += blockSize)
            {
                // The last block may be shorter; for example, 1000 samples in blocks of 256 end
                // with a block of 232.
                const int n = juce::jmin (blockSize, numSamples - start);
                // Shrinks the block to n samples while keeping its allocated storage.
                block.setSize (2, n, false, false, true);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        block.setSample (c, i, generate (start + i, c));

                if (bypassed)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);

                // The processed block is copied back at its position, so the output holds one
                // continuous run.
                for (int c = 0; c < 2; ++c)
                    output.copyFrom (c, start, block, c, 0, n);
            }

            return output;
        }

        static std::function<float (int, int)> sine (double frequency, float amplitude = 0.1f, double rate = sampleRate)
        {
            // The phase comes from the absolute sample index, so it stays continuous across
            // blocks. The channel argument is ignored, so both channels carry the same sine.
            return [=] (int i, int) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate); };
        }

        static std::function<float (int, int)> constant (float value)
        {
            return [=] (int, int) { return value; };
        }

        static double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
        {
            double sum = 0.0;
            for (int i = start; i < end; ++i)
                sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
            // Averages over the range [start, end), so end must be greater than start.
            return std::sqrt (sum / (end - start));
        }
    };
}
