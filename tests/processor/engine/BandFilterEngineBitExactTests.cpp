// The vectorised engine against the plain scalar model, sample for sample and
// bit for bit, over long runs with random parameter changes, some of them
// deferred to samples inside a block, on every kernel path this CPU runs.

#include "BandFilterEngineReference.h"
#include "BandFilterEngineProbe.h"
#include "processor/engine/BandFilterEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kelvane;

namespace
{
    using Path = BandFilterEngine::KernelPath;

    // One parameterised run: the sample rate and factor passed to prepare, which features are
    // exercised, the run length in samples and the seed for all random choices.
    struct Scenario
    {
        const char* name;
        double sampleRate;
        int factor;
        bool slopeChanges;   // the steep slope is switched on and off
        bool startSteep;
        bool carriers;       // carrier buffers are offered
        bool trip;           // trip modulation and pan movement
        int totalSamples;
        uint32_t seed;
    };

    // gtest uses this to print a scenario as its name in failure messages.
    void PrintTo (const Scenario& sc, std::ostream* os) { *os << sc.name; }

    // Everything random is drawn from the generator passed in, so two copies
    // of one generator drive two engines through the same changes.
    template <typename Engine>
    void changeParameters (Engine& e, std::mt19937& rng, const Scenario& sc)
    {
        // Every draw below, including those inside the lambdas, consumes rng, so the calls must
        // come in the same order for both engines.
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto chance = [&] (float p) { return unit (rng) < p; };
        // Bands are indexed 0 to 47 throughout this file.
        const auto anyBand = [&] { return (int) (rng() % 48u); };

        if (chance (0.3f))
        {
            // One to six band levels change at once; 15% of them are set to exactly zero.
            const int n = 1 + (int) (rng() % 6u);

            for (int k = 0; k < n; ++k)
                e.setBandLevel (anyBand(), chance (0.15f) ? 0.0f : unit (rng));
        }

        if (chance (0.1f))   e.setResonance (unit (rng));
        if (chance (0.05f))  e.setInputGain (0.1f + 1.4f * unit (rng));
        if (chance (0.03f))  e.setBankAmount (chance (0.5f) ? 0.0f : 1.0f);
        if (sc.slopeChanges && chance (0.05f)) e.setSteepSlope (chance (0.5f));
        if (chance (0.03f))  e.setShift ((int) (rng() % 3u) - 1);
        if (chance (0.08f))  e.setPan (unit (rng) * 2.0f - 1.0f, chance (0.3f) ? -1.0f : unit (rng) * 2.0f - 1.0f);
        if (chance (0.03f))  e.setMidiGrid (chance (0.5f));
        if (chance (0.03f))  e.setRiseFallTimes (unit (rng) * 0.3f, unit (rng) * 0.3f);

        // The ring mod mask is 64 bits built from two 32-bit draws, and is zero about 30% of the
        // time.
        if (sc.carriers && chance (0.06f))
            e.setRingModBands (chance (0.3f) ? 0 : ((uint64_t) rng() << 32 | rng()));

        if (chance (0.08f))
        {
            // About a fifth of the 48 entries get a frequency from 30 Hz up to 8030 Hz, skewed low
            // by multiplying two uniforms; the rest stay zero.
            float notes[48] = {};

            for (int k = 0; k < 48; ++k)
                if (chance (0.2f))
                    notes[k] = 30.0f + 8000.0f * unit (rng) * unit (rng);

            e.setNoteTuning (notes, chance (0.6f));
        }

        if (sc.trip)
        {
            if (chance (0.06f))
                e.setTrip (chance (0.85f), chance (0.3f), unit (rng), unit (rng), unit (rng), unit (rng));

            // A phase up to 100 cycles and a rate from 0.1 to 40.1 Hz, drawn independently of
            // setTrip.
            if (chance (0.03f)) e.setLfoPhase (100.0 * (double) unit (rng));
            if (chance (0.03f)) e.setTripSpeedHz (0.1 + 40.0 * (double) unit (rng));
        }

        // Re-preparing, at the scenario's rate or twice it, and resetting happen mid-run so that
        // both are compared in the middle of state.
        if (chance (0.01f)) e.prepare (chance (0.5f) ? sc.sampleRate : sc.sampleRate * 2.0, sc.factor);
        if (chance (0.01f)) e.reset();

        // Pending compensation is applied once, after all changes of this block.
        e.updateLevelCompensationIfPending();
    }

    // Level changes at samples inside the coming block, as MIDI events make
    // them: each lands before its sample without the block being cut.
    template <typename Engine>
    void deferChanges (Engine& e, std::mt19937& rng, int blockLength)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        // Zero to five events. Each time grows by up to a third of the block, so the later events
        // can fall past its end.
        const int events = (int) (rng() % 6u);
        int64_t time = 0;

        for (int k = 0; k < events; ++k)
        {
            // Times never go backwards, since each step adds a non-negative amount to the last.
            time += (int64_t) (rng() % (uint32_t) (blockLength / 3 + 1));
            // Some wait past the block, through the next prepare or reset.
            e.deferChangesTo (time);

            // The loop counts down from 0, 1 or 2 to 0 inclusive, so each event sets one to three
            // levels.
            for (int n = (int) (rng() % 3u); n >= 0; --n)
                e.setBandLevel ((int) (rng() % 48u), rng() % 4u == 0 ? 0.0f : unit (rng));

            if (rng() % 4u == 0)
                e.setRiseFallTimes (unit (rng) * 0.2f, unit (rng) * 0.2f);

            e.updateLevelCompensationIfPending();
            e.stopDeferring();
        }

        // What waits keeps its moment through a reset.
        if (rng() % 40u == 0)
            e.reset();
    }

    ::testing::AssertionResult sameBits (const std::vector<float>& engine, const std::vector<float>& reference,
                                         int count, const char* what, int block)
    {
        // Compares raw bits, so +0 against −0 counts as a difference, and NaNs match only if their
        // bits do. A count of zero compares nothing and succeeds.
        if (std::memcmp (engine.data(), reference.data(), (size_t) count * sizeof (float)) == 0)
            return ::testing::AssertionSuccess();

        // Only after a mismatch is found is the first differing sample located, for the message.
        for (int i = 0; i < count; ++i)
        {
            if (std::memcmp (&engine[(size_t) i], &reference[(size_t) i], sizeof (float)) != 0)
                return ::testing::AssertionFailure()
                       << what << " differs in block " << block << " at sample " << i
                       << ": engine " << engine[(size_t) i] << ", reference " << reference[(size_t) i];
        }

        return ::testing::AssertionFailure();
    }

    void runScenario (const Scenario& sc, Path path)
    {
        auto engine = std::make_unique<BandFilterEngine>();
        auto reference = std::make_unique<ReferenceBandEngine>();
        // The test fails at once if this CPU cannot run the requested path.
        ASSERT_TRUE (engine->setKernelPath (path));

        // Puts both engines into the same starting state; the trip settings given here apply only
        // when the scenario uses trip.
        const auto prepareBoth = [&]
        {
            engine->prepare (sc.sampleRate, sc.factor);
            reference->prepare (sc.sampleRate, sc.factor);
            engine->setInputGain (0.5f);
            reference->setInputGain (0.5f);
            engine->setSteepSlope (sc.startSteep);
            reference->setSteepSlope (sc.startSteep);

            if (sc.trip)
            {
                engine->setTrip (true, false, 0.6f, 0.3f, 0.8f, 0.7f);
                reference->setTrip (true, false, 0.6f, 0.3f, 0.8f, 0.7f);
            }

            engine->updateLevelCompensationIfPending();
            reference->updateLevelCompensationIfPending();
        };

        prepareBoth();

        std::mt19937 control (sc.seed);
        // The signal generator is seeded apart from the control stream, so the drawing of noise
        // never shifts the parameter draws.
        std::mt19937 signal (sc.seed ^ 0x5bd1e995u);
        std::normal_distribution<float> noise (0.0f, 1.0f);

        // The largest block is 3 × 64 × factor + 16 samples: 208 at factor 1 and 3088 at factor
        // 16.
        const int maxBlock = 3 * 64 * sc.factor + 17;
        std::vector<float> inL ((size_t) maxBlock), inR ((size_t) maxBlock);
        std::vector<float> eL, eR, eCL, eCR, rL, rR, rCL, rCR;

        for (auto* v : { &eL, &eR, &eCL, &eCR, &rL, &rR, &rCL, &rCR })
            v->assign ((size_t) maxBlock, 0.0f);

        int done = 0;

        for (int block = 0; done < sc.totalSamples; ++block)
        {
            // The engine consumes a copy of the control generator while the reference advances the
            // original, so both see identical draws and control then continues past them.
            std::mt19937 forEngine = control;
            changeParameters (*engine, forEngine, sc);
            changeParameters (*reference, control, sc);

            // One block in twenty is empty; otherwise the length is drawn below maxBlock.
            const int n = control() % 20u == 0 ? 0 : (int) (control() % (uint32_t) maxBlock);

            if (control() % 3u == 0)
            {
                // About one block in three gets deferred changes, with the same copy trick as
                // above.
                std::mt19937 deferForEngine = control;
                deferChanges (*engine, deferForEngine, n);
                deferChanges (*reference, control, n);
            }

            // When the scenario offers carriers, about four blocks in five pass carrier buffers,
            // and the rest pass null.
            const bool carriers = sc.carriers && control() % 5u != 0;
            const uint32_t kind = control() % 10u;
            // Kind 0 is silence and kind 1 is loud input at gain 8; the others use 0.3, and kind 2
            // also makes the right channel a copy of the left.
            const float gain = kind == 0 ? 0.0f : kind == 1 ? 8.0f : 0.3f;

            for (int i = 0; i < n; ++i)
            {
                inL[(size_t) i] = gain * noise (signal);
                inR[(size_t) i] = kind == 2 ? inL[(size_t) i] : gain * noise (signal);
            }

            // The same input is copied into each engine's buffers, since process overwrites them
            // with its output.
            std::copy (inL.begin(), inL.begin() + n, eL.begin());
            std::copy (inR.begin(), inR.begin() + n, eR.begin());
            std::copy (inL.begin(), inL.begin() + n, rL.begin());
            std::copy (inR.begin(), inR.begin() + n, rR.begin());

            engine->process (eL.data(), eR.data(), carriers ? eCL.data() : nullptr, carriers ? eCR.data() : nullptr, n);
            reference->process (rL.data(), rR.data(), carriers ? rCL.data() : nullptr, carriers ? rCR.data() : nullptr, n);

            ASSERT_TRUE (sameBits (eL, rL, n, "left", block));
            ASSERT_TRUE (sameBits (eR, rR, n, "right", block));

            // Carrier outputs are compared only in blocks where the buffers were passed.
            if (carriers)
            {
                ASSERT_TRUE (sameBits (eCL, rCL, n, "carrier left", block));
                ASSERT_TRUE (sameBits (eCR, rCR, n, "carrier right", block));
            }

            done += n;
        }

        // After the run, display values and internal state must match exactly as well, not just
        // the audio.
        for (int i = 0; i < 48; ++i)
        {
            EXPECT_EQ (engine->displayAnalysis (i), reference->displayAnalysis (i)) << "band " << i;
            EXPECT_EQ (engine->displayLfo (i), reference->displayLfo (i)) << "band " << i;
            EXPECT_EQ (engine->displayLevels (i), reference->displayLevels (i)) << "band " << i;
            EXPECT_EQ (probe (*engine).bandLevelTarget (i), reference->bandLevelTarget (i)) << "band " << i;
        }

        EXPECT_EQ (engine->displayTripDepth(), reference->displayTripDepth());
        EXPECT_EQ (engine->displayTripPan(), reference->displayTripPan());
        EXPECT_EQ (probe (*engine).levelCompensationRamp().target, reference->levelCompensationRamp().target);
        EXPECT_EQ (probe (*engine).pendingGridReturns(), reference->pendingGridReturns());
        EXPECT_EQ (probe (*engine).tripPhase(), reference->tripPhase());
        EXPECT_EQ (probe (*engine).tripCycle(), reference->tripCycle());
    }

    // Columns: name, sample rate, factor, slope changes, start steep, carriers, trip, total
    // samples, seed. Each seed is distinct, so every scenario draws its own sequence of changes.
    const Scenario scenarios[] = {
        { "Plain44k",         44100.0, 1,  false, false, false, false, 60000,  11u },
        { "Steep48k",         48000.0, 1,  false, true,  false, false, 60000,  12u },
        { "SlopeSwitching",   44100.0, 1,  true,  false, false, false, 120000, 13u },
        { "CarriersAndTrip",  44100.0, 1,  true,  true,  true,  true,  150000, 14u },
        { "TripPans96k",      96000.0, 1,  true,  false, false, true,  100000, 15u },
        { "Factor16Plain",    44100.0, 16, true,  false, false, false, 200000, 16u },
        { "Factor16Carriers", 48000.0, 16, true,  true,  true,  true,  250000, 17u },
    };

    std::vector<Path> supportedPaths()
    {
        std::vector<Path> paths;

        // Only paths this CPU reports as supported are instantiated, so an unsupported path
        // produces no test rather than a failure.
        for (auto p : { Path::portable, Path::avx2, Path::avx512 })
            if (BandFilterEngine::isKernelPathSupported (p))
                paths.push_back (p);

        return paths;
    }

    class BandFilterEngineBitExact : public ::testing::TestWithParam<std::tuple<Scenario, Path>> {};
}

TEST_P (BandFilterEngineBitExact, MatchesScalarModel)
{
    runScenario (std::get<0> (GetParam()), std::get<1> (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (AllPaths, BandFilterEngineBitExact,
                          ::testing::Combine (::testing::ValuesIn (scenarios), ::testing::ValuesIn (supportedPaths())),
                          [] (const auto& info)
                          {
                              // Test names join the scenario name and the kernel path name, for
                              // example Plain44k_ followed by the path's name.
                              return std::string (std::get<0> (info.param).name) + "_"
                                     + BandFilterEngine::kernelPathName (std::get<1> (info.param));
                          });

TEST (BandFilterEngineKernel, PortablePathIsAlwaysThere)
{
    BandFilterEngine engine;
    EXPECT_TRUE (engine.setKernelPath (Path::portable));
    EXPECT_EQ (engine.kernelPath(), Path::portable);
}

TEST (BandFilterEngineKernel, TheDefaultIsTheWidestPathTheProcessorHas)
{
    Path widest = Path::portable;
    // Later entries win, so the loop ends on the widest supported path, with portable as the
    // fallback.
    for (const auto path : { Path::avx2, Path::avx512 })
        if (BandFilterEngine::isKernelPathSupported (path))
            widest = path;

    BandFilterEngine engine;
    EXPECT_EQ (engine.kernelPath(), widest) << BandFilterEngine::kernelPathName (engine.kernelPath());
}
