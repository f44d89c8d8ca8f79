// The whole processor at 48 kHz stereo in blocks of 256: how many seconds of
// audio one second of processing time gets through, without and with 16x
// oversampling, at both slopes.

#include "processor/Kelvane.h"

#include "BenchHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

using namespace kelvane;
using namespace tavric;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    void processBlock (benchmark::State& state)
    {
        const int oversamplingIndex = (int) state.range (0);
        const bool steep = state.range (1) != 0;

        Kelvane processor;
        processor.oversamplingParameter->setValue ((float) oversamplingIndex / 4.0f);
        processor.slopeParameter->setValue (steep ? 1.0f : 0.0f);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        std::mt19937 random (1);
        std::normal_distribution<float> noise (0.0f, 0.2f);
        juce::AudioBuffer<float> source (2, blockSize * 64), block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, noise (random));

        juce::MidiBuffer midi;
        int offset = 0;

        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, offset, blockSize);

            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            offset = (offset + blockSize) % source.getNumSamples();
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
        const auto label = juce::String (oversamplingIndex == 0 ? "OFF" : juce::String (1 << oversamplingIndex) + "X")
                         + (steep ? " 24 dB" : " 12 dB");
        state.SetLabel (label.toStdString());
    }
}

BENCHMARK (processBlock)
    ->ArgsProduct ({ { 0, 4 }, { 0, 1 } })
    ->ArgNames ({ "oversampling", "steep" })
    ->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
