// The whole processor as a host runs it: 48 kHz stereo in blocks of 256, and
// how many seconds of audio one second of processing time gets through.
// Without and with 16x oversampling, at both slopes, with the Trip modulator
// off and at half intensity (free and synced to a playing host), with ring
// modulation on eight bands, with a note event every 8 samples, and silence
// after noise. Trip off and the note events again on the 8-lane kernel, which
// is what a processor without AVX-512 runs.

#include "processor/Kelvane.h"
#include "KelvaneProbe.h"

#include "BenchHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

using namespace kelvane;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    enum class Trip { off, free, synced };

    struct Setup
    {
        int oversampling = 0;
        bool steep = false;
        Trip trip = Trip::off;
        bool ringMod = false;
        int noteEvery = 0; // samples between note events; 0 for none
        bool silence = false;
        bool avx2 = false;  // the 8-lane kernel, as on a processor without AVX-512
    };

    // A host that plays at 120 bpm.
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (true);
            info.setPpqPosition (quarterNotes);
            return info;
        }

        double quarterNotes = 0.0;
    };

    void run (benchmark::State& state, Setup setup)
    {
        Kelvane processor;
        Transport transport;
        processor.setPlayHead (&transport);
        processor.getKelvaneParameters().oversamplingParameter->setValue ((float) setup.oversampling / 4.0f);
        processor.getKelvaneParameters().slopeParameter->setValue (setup.steep ? 1.0f : 0.0f);

        if (setup.trip != Trip::off)
        {
            processor.getKelvaneParameters().tripIntensityParameter->setValue (0.5f);
            processor.getKelvaneParameters().tripSpeedParameter->setValue (0.5f);
            processor.getKelvaneParameters().tripSyncParameter->setValue (setup.trip == Trip::synced ? 1.0f : 0.0f);
        }

        if (setup.ringMod)
        {
            processor.getKelvaneParameters().ringModParameter->setValue (1.0f);
            processor.setRingModBands (0x00000ff000000000ull >> 8);
        }

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        if (setup.avx2 && ! KelvaneProbe::engine (processor).setKernelPath (BandFilterEngine::KernelPath::avx2))
        {
            state.SkipWithError ("this processor has no AVX2");
            return;
        }

        std::mt19937 random (1);
        std::normal_distribution<float> noise (0.0f, 0.2f);
        juce::AudioBuffer<float> source (2, blockSize * 64), block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, noise (random));

        // Notes on and off in turn over the bank, as dense as asked.
        juce::MidiBuffer midi;
        if (setup.noteEvery > 0)
            for (int i = 0, note = 40; i < blockSize; i += setup.noteEvery, ++note)
                midi.addEvent ((i / setup.noteEvery) % 2 == 0 ? juce::MidiMessage::noteOn (1, 40 + note % 60, (juce::uint8) 100)
                                                              : juce::MidiMessage::noteOff (1, 40 + (note - 1) % 60), i);

        // Two seconds of noise first: the start-up glides and fades are over,
        // and silence starts from busy filters.
        for (int b = 0; b < 400; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, (b % 64) * blockSize, blockSize);
            processor.processBlock (block, midi);
        }

        int offset = 0;

        for (auto _ : state)
        {
            if (setup.silence)
                block.clear();
            else
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, source, c, offset, blockSize);

            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            offset = (offset + blockSize) % source.getNumSamples();
            transport.quarterNotes += blockSize / sampleRate * 2.0;
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
        processor.setPlayHead (nullptr);
    }

    void registerAll()
    {
        const char* const tripNames[] = { "trip off", "trip 0.5 free", "trip 0.5 synced" };

        for (const int oversampling : { 0, 4 })
            for (const bool steep : { false, true })
                for (const auto trip : { Trip::off, Trip::free, Trip::synced })
                {
                    const auto name = juce::String ("processBlock/") + (oversampling == 0 ? "OFF" : "16X")
                                    + (steep ? " 24 dB/" : " 12 dB/") + tripNames[(int) trip];
                    benchmark::RegisterBenchmark (name.toRawUTF8(), run, Setup { oversampling, steep, trip })
                        ->Unit (benchmark::kMicrosecond);
                }

        benchmark::RegisterBenchmark ("processBlock/OFF 12 dB/ring modulation on 8 bands", run, Setup { 0, false, Trip::off, true })
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ("processBlock/OFF 12 dB/a note event every 8 samples", run, Setup { 0, false, Trip::off, false, 8 })
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ("processBlock/OFF 24 dB/a note event every 8 samples", run, Setup { 0, true, Trip::off, false, 8 })
            ->Unit (benchmark::kMicrosecond);
        for (const int noteEvery : { 0, 8 })
        {
            Setup setup;
            setup.noteEvery = noteEvery;
            setup.avx2 = true;
            benchmark::RegisterBenchmark (noteEvery == 0 ? "processBlock/OFF 12 dB/trip off, AVX2 kernel"
                                                         : "processBlock/OFF 12 dB/a note event every 8 samples, AVX2 kernel",
                                          run, setup)
                ->Unit (benchmark::kMicrosecond);
        }

        benchmark::RegisterBenchmark ("processBlock/OFF 12 dB/silence after noise", run, Setup { 0, false, Trip::off, false, 0, true })
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ("processBlock/OFF 12 dB/noise", run, Setup { 0, false, Trip::off, false, 0, false })
            ->Unit (benchmark::kMicrosecond);
    }
}

int main (int argc, char** argv)
{
    BenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
