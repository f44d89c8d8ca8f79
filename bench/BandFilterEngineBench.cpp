// Band engine throughput: the vector kernels beside the plain scalar model,
// both slopes, carriers off and on, and silence after 10 s of silence beside
// noise (decaying states must not fall into slow denormal arithmetic).

#include "BandFilterEngineReference.h"
#include "processor/engine/BandFilterEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kelvane;

namespace
{
    using Path = BandFilterEngine::KernelPath;

    constexpr int blockSize = 256;
    constexpr double sampleRate = 44100.0;

    // The processor's defaults: every band at 0.2475, resonance 0.725.
    template <typename Engine>
    void setUp (Engine& e, bool steep, bool carriers)
    {
        // Called before any setter, so every setting below is applied to an engine that already
        // has its sample rate.
        e.prepare (sampleRate, 1);
        e.setInputGain (0.4338f);
        e.setResonance (0.725f);

        // Every one of the 48 bands, indices 0 to 47, gets the same level.
        for (int i = 0; i < 48; ++i)
            e.setBandLevel (i, 0.2475f);

        e.setSteepSlope (steep);
        // The mask has 24 of its 48 low bits set, bits 4–7 of each byte from bit 4 to bit 47; the
        // top two bytes are zero.
        e.setRingModBands (carriers ? 0x0000f0f0f0f0f0f0ull : 0);
        // Comes after every other setting, so whatever it applies reflects all of them before the
        // first measured block.
        e.updateLevelCompensationIfPending();
    }

    std::vector<float> noise (size_t n, uint32_t seed)
    {
        // The seed is fixed, so each run and each benchmark of the same seed sees identical input.
        std::mt19937 rng (seed);
        // With a standard deviation of 0.25, about 99.7 % of samples fall within ±0.75.
        std::normal_distribution<float> d (0.0f, 0.25f);
        std::vector<float> v (n);

        for (auto& x : v)
            x = d (rng);

        return v;
    }

    template <typename Engine>
    void runBlocks (benchmark::State& state, Engine& e, bool carriers, bool silent)
    {
        // The 64 blocks hold 16 384 samples per channel, replayed in a loop; seeds 1 and 2 give
        // the engine and the reference the same input.
        const auto sourceL = noise (blockSize * 64, 1), sourceR = noise (blockSize * 64, 2);
        std::vector<float> l (blockSize), r (blockSize), cl (blockSize), cr (blockSize);
        size_t offset = 0;

        for (auto _ : state)
        {
            // Refilled every iteration because process works in place, overwriting l and r.
            if (silent)
            {
                std::fill (l.begin(), l.end(), 0.0f);
                std::fill (r.begin(), r.end(), 0.0f);
            }
            else
            {
                std::copy_n (sourceL.begin() + (long) offset, blockSize, l.begin());
                std::copy_n (sourceR.begin() + (long) offset, blockSize, r.begin());
                // 16 384 is a multiple of 256, so copy_n never runs past the end: after the 64th
                // block the offset returns to 0.
                offset = (offset + blockSize) % sourceL.size();
            }

            // The carrier buffers are zero-filled vectors, passed only when carriers are on.
            e.process (l.data(), r.data(), carriers ? cl.data() : nullptr, carriers ? cr.data() : nullptr, blockSize);
            benchmark::DoNotOptimize (l.data());
            benchmark::ClobberMemory();
        }

        // Each iteration counts 256 frames, so the reported rate is frames per second.
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    }

    void engine (benchmark::State& state, Path path, bool steep, bool carriers)
    {
        auto e = std::make_unique<BandFilterEngine>();
        e->setKernelPath (path);
        setUp (*e, steep, carriers);
        runBlocks (state, *e, carriers, false);
    }

    void reference (benchmark::State& state, bool steep, bool carriers)
    {
        auto e = std::make_unique<ReferenceBandEngine>();
        setUp (*e, steep, carriers);
        runBlocks (state, *e, carriers, false);
    }

    // Noise first so every state is busy, then 10 s of digital silence, then
    // the measured silence.
    void afterSilence (benchmark::State& state, Path path, bool steep)
    {
        auto e = std::make_unique<BandFilterEngine>();
        e->setKernelPath (path);
        setUp (*e, steep, false);

        auto l = noise (blockSize * 64, 3), r = noise (blockSize * 64, 4);
        // One call of 16 384 samples excites every filter state before the silence.
        e->process (l.data(), r.data(), nullptr, nullptr, (int) l.size());

        std::vector<float> zl (blockSize), zr (blockSize);

        // 10 s at 44 100 Hz is 441 000 samples; the loop runs 1 723 blocks (441 088 samples),
        // since 1 722 × 256 = 440 832 is still short.
        for (int done = 0; done < (int) (10.0 * sampleRate); done += blockSize)
        {
            std::fill (zl.begin(), zl.end(), 0.0f);
            std::fill (zr.begin(), zr.end(), 0.0f);
            e->process (zl.data(), zr.data(), nullptr, nullptr, blockSize);
        }

        // Carriers off and silent input, matching the state the silence left behind.
        runBlocks (state, *e, false, true);
    }
}

int main (int argc, char** argv)
{
    // Per slope: the reference and each supported engine path, with carriers off and on, then one
    // silence benchmark per supported path.
    for (const bool steep : { false, true })
    {
        const std::string slope = steep ? "24dB" : "12dB";

        for (const bool carriers : { false, true })
        {
            const std::string suffix = slope + (carriers ? "/carriers" : "/plain");

            benchmark::RegisterBenchmark (("Reference/" + suffix).c_str(), reference, steep, carriers);

            for (auto path : { Path::portable, Path::avx2, Path::avx512 })
                if (BandFilterEngine::isKernelPathSupported (path))
                    benchmark::RegisterBenchmark (("Engine/" + std::string (BandFilterEngine::kernelPathName (path)) + "/" + suffix).c_str(),
                                                  engine, path, steep, carriers);
        }

        for (auto path : { Path::portable, Path::avx2, Path::avx512 })
            if (BandFilterEngine::isKernelPathSupported (path))
                benchmark::RegisterBenchmark (("EngineSilenceAfter10s/" + std::string (BandFilterEngine::kernelPathName (path)) + "/" + slope).c_str(),
                                              afterSilence, path, steep);
    }

    // Called after registration, so command-line filters apply to every benchmark registered
    // above.
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
