/*
 * Tests the level compensation gain that BandFilterEngine computes for its steep slope by
 * rebuilding the same quantity from the band edges, centres and level targets read through the
 * probe, using the closed-form section responses. A parameterised suite crosses five level
 * patterns with three resonances and two sample rates, and compares the engine's compensation ramp
 * target with that rebuild. Further tests reach both ±12 dB clamps and the silent-bank case.
 * Lifecycle tests cover when updateLevelCompensationIfPending recomputes, which changes mark bands
 * dirty, the 440-sample ramp to a new target and the bin table that follows the prepared rate.
 */
#include "ClosedFormResponse.h"
#include "BandFilterEngineProbe.h"
#include "processor/engine/BandFilterEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace kelvane;

using namespace kelvane::testing;

namespace
{
    // Bounds of the compensation gain; every engine ramp target checked here must stay between
    // them.
    constexpr float lowestGain = 0.25118864f;  // -12 dB
    constexpr float highestGain = 3.9810717f;  // +12 dB

    // Result of independentGain: the clamped linear gain, and the dB value before clamping so
    // failures and the clamp test can show how far past ±12 dB it fell.
    struct Expected
    {
        double gain;
        double unclampedDecibels;
    };

    // The compensation computed here from scratch: band responses from the
    // bilinear sections at 64 log-spaced frequencies, weighted by the levels,
    // the steep path 2 dB below the plain one in power, within +-12 dB.
    Expected independentGain (const BandFilterEngine& e, float resonance)
    {
        const double rate = e.getSampleRate();
        // Resonance maps exponentially onto Q: 0 gives 0.1, 0.5 gives 1, 1 gives 10 and 0.725
        // about 2.82.
        const double q = std::pow (10.0, 2.0 * resonance - 1.0);
        // The plain band pair uses q1 and the extra steep pair q2, each a fixed fraction of that
        // Q.
        const double q1 = q * 0.8148, q2 = q * 0.8064;
        // Edges and centres are kept below limit: at 44.1 kHz (rate − 2) / 2 is 22049, so the 22
        // kHz cap applies; at 22.05 kHz it is 11024.
        const double limit = std::min (22000.0, (rate - 2.0) * 0.5);
        // Highest bin frequency: 19845 Hz at 44.1 kHz, 9922.5 Hz at 22.05 kHz, and capped at 20
        // kHz from about 44.4 kHz upward.
        const double top = std::min (0.45 * rate, 20000.0);
        double plainPower = 0.0, steepPower = 0.0;

        for (int i = 0; i < 64; ++i)
        {
            // Log-spaced bin frequencies from 20 Hz to top, each at the middle of its slice: at 48
            // kHz, where top / 20 is 1000, bin 0 sits near 21.1 Hz.
            const double f = 20.0 * std::pow (top / 20.0, (i + 0.5) / 64.0);
            Complex plain, steep;

            for (int b = 0; b < 48; ++b)
            {
                // Low and high edges are clamped into [1, limit], which keeps every section below
                // Nyquist; the centre is only capped from above.
                const double low = std::clamp ((double) probe (e).bandLowEdge (b), 1.0, limit);
                const double high = std::clamp ((double) probe (e).bandHighEdge (b), 1.0, limit);
                const double centre = std::min ((double) probe (e).bandCentre (b), limit);
                // Magnitude of the extra steep pair at the band centre; dividing by it below makes
                // the steep band's magnitude equal the plain band's at that centre.
                const double peak = std::abs (section (true, low, q2, centre, rate)) * std::abs (section (false, high, q2, centre, rate));
                const Complex band = section (true, low, q1, f, rate) * section (false, high, q1, f, rate);
                // Bands are summed as complex responses weighted by their level targets, so
                // overlapping bands can reinforce or cancel before the power is taken.
                plain += (double) probe (e).bandLevelTarget (b) * band;
                steep += (double) probe (e).bandLevelTarget (b) * band * section (true, low, q2, f, rate)
                         * section (false, high, q2, f, rate) / peak;
            }

            // Power of each path is summed over all 64 bins.
            plainPower += std::norm (plain);
            steepPower += std::norm (steep);
        }

        // A bank with no output on either path, such as all levels at zero, gets unity gain and 0
        // dB instead of a division by zero or the log of zero.
        if (plainPower <= 0.0 || steepPower <= 0.0)
            return { 1.0, 0.0 };

        // Plain-to-steep power ratio in dB, lowered by 2 dB: equal powers give −2 dB, a gain of
        // about 0.794, while a ratio above 14 dB or below −10 dB hits a clamp.
        const double decibels = 10.0 * std::log10 (plainPower / steepPower) - 2.0;
        return { std::pow (10.0, std::clamp (decibels, -12.0, 12.0) / 20.0), decibels };
    }

    // Engine with the steep slope on at the given rate and resonance; callers still run
    // updateLevelCompensationIfPending before reading the gain.
    std::unique_ptr<BandFilterEngine> steepEngine (double rate, float resonance)
    {
        auto e = std::make_unique<BandFilterEngine>();
        e->setResonance (resonance);
        e->prepare (rate, 1);
        e->setSteepSlope (true);
        return e;
    }

    // A level for each of the 48 bands, named so PrintTo can label failing cases.
    struct LevelPattern
    {
        const char* name;
        float (*level) (int band);
    };

    // Equal levels, a single band, alternate bands, a rise from 0 to 1, and only the three lowest
    // and three highest bands.
    const LevelPattern patterns[] = {
        { "Defaults",     [] (int) { return 0.2475f; } },
        { "OneBand",      [] (int b) { return b == 20 ? 1.0f : 0.0f; } },
        { "EvenBands",    [] (int b) { return b % 2 == 0 ? 0.8f : 0.0f; } },
        { "Slope",        [] (int b) { return (float) b / 47.0f; } },
        { "TopAndBottom", [] (int b) { return b < 3 || b > 44 ? 0.9f : 0.0f; } },
    };

    struct CompensationCase
    {
        LevelPattern pattern;
        float resonance;
        double rate;
    };

    // Google Test finds this printer by argument-dependent lookup and shows a case as, for
    // example, "Slope r0.725 96000".
    void PrintTo (const CompensationCase& c, std::ostream* os)
    {
        *os << c.pattern.name << " r" << c.resonance << " " << c.rate;
    }

    // Every pattern at resonances 0, 0.725 and 1 and rates 44.1 and 96 kHz: 5 × 3 × 2 = 30 cases.
    std::vector<CompensationCase> compensationCases()
    {
        std::vector<CompensationCase> cases;

        for (const auto& p : patterns)
            for (float r : { 0.0f, 0.725f, 1.0f })
                for (double rate : { 44100.0, 96000.0 })
                    cases.push_back ({ p, r, rate });

        return cases;
    }

    class LevelCompensation : public ::testing::TestWithParam<CompensationCase> {};
}

TEST_P (LevelCompensation, MatchesTheResponsesComputedIndependently)
{
    const auto c = GetParam();
    auto e = steepEngine (c.rate, c.resonance);

    for (int b = 0; b < 48; ++b)
        e->setBandLevel (b, c.pattern.level (b));

    // The test stops unless this call reports a recompute, since otherwise the ramp target
    // compared below would be stale.
    ASSERT_TRUE (e->updateLevelCompensationIfPending());

    const auto expected = independentGain (*e, c.resonance);
    const float gain = probe (*e).levelCompensationRamp().target;
    // Tolerance is 1e-4 relative to the expected gain; the unclamped dB is printed to show whether
    // a failing case sat near a clamp.
    EXPECT_NEAR (gain, expected.gain, 1e-4 * expected.gain) << "unclamped " << expected.unclampedDecibels << " dB";
    EXPECT_GE (gain, lowestGain);
    EXPECT_LE (gain, highestGain);
}

INSTANTIATE_TEST_SUITE_P (Patterns, LevelCompensation, ::testing::ValuesIn (compensationCases()));

TEST (LevelCompensationLimits, BothClampsAreReachable)
{
    // A full bank of equal bands: at medium resonance the steep path loses far
    // more than 14 dB against the plain one, at full resonance it gains more
    // than 10 dB (the plain bands' edge peaks add up between the centres).
    struct Clamp
    {
        float resonance;
        float gain;
    };

    // Resonance 0.6 lands above +12 dB and so on the highest gain, resonance 1 below −12 dB and on
    // the lowest.
    for (const auto c : { Clamp { 0.6f, highestGain }, Clamp { 1.0f, lowestGain } })
    {
        auto e = steepEngine (44100.0, c.resonance);
        e->updateLevelCompensationIfPending();
        const double unclamped = independentGain (*e, c.resonance).unclampedDecibels;
        // Ensures the rebuild really lies past ±12 dB, so the next check tests the clamp and not
        // an ordinary value.
        ASSERT_GT (std::abs (unclamped), 12.0) << c.resonance;
        EXPECT_NEAR (probe (*e).levelCompensationRamp().target, c.gain, 1e-6f * c.gain) << c.resonance;
    }
}

TEST (LevelCompensationLimits, SilentBankGivesUnity)
{
    auto e = steepEngine (48000.0, 0.6f);
    e->updateLevelCompensationIfPending();
    // The default bank must give a gain other than one, otherwise the later check could not tell a
    // silent-bank result from an untouched ramp.
    ASSERT_NE (probe (*e).levelCompensationRamp().target, 1.0f);

    for (int b = 0; b < 48; ++b)
        e->setBandLevel (b, 0.0f);

    e->updateLevelCompensationIfPending();
    EXPECT_EQ (probe (*e).levelCompensationRamp().target, 1.0f);
}

//==============================================================================
TEST (LevelCompensationLifecycle, NothingIsBuiltWhileTheSteepSlopeIsOff)
{
    auto e = std::make_unique<BandFilterEngine>();
    e->prepare (44100.0, 1);
    e->setBandLevel (3, 0.9f);
    e->setResonance (0.9f);

    std::vector<float> l (2048, 0.1f), r (2048, -0.1f);
    e->process (l.data(), r.data(), nullptr, nullptr, 2048);

    // With the steep slope off, the update declines to run, the pending flag and the all-band
    // dirty mask stay, the bin table is never built (rate 0) and the ramp stays at unity.
    EXPECT_FALSE (e->updateLevelCompensationIfPending());
    EXPECT_TRUE (probe (*e).isCompensationPending());
    EXPECT_EQ (probe (*e).compensationDirtyMask(), BandFilterEngine::allBands);
    EXPECT_EQ (probe (*e).compensationBinSampleRate(), 0.0);
    EXPECT_EQ (probe (*e).levelCompensationRamp().target, 1.0f);
    EXPECT_EQ (probe (*e).levelCompensationRamp().current, 1.0f);
}

TEST (LevelCompensationLifecycle, StillEvaluatedWhileTheSteepSlopeFadesOut)
{
    auto e = steepEngine (44100.0, 0.725f);
    std::vector<float> l (2048, 0.0f), r (2048, 0.0f);
    e->process (l.data(), r.data(), nullptr, nullptr, 2048);
    e->updateLevelCompensationIfPending();

    // Switching the slope off starts a fade; while the slope mix ramp is still moving after 100
    // samples, a pending change is still evaluated.
    e->setSteepSlope (false);
    e->setBandLevel (3, 0.9f);
    e->process (l.data(), r.data(), nullptr, nullptr, 100);
    ASSERT_TRUE (probe (*e).slopeMixRamp().isRamping());
    EXPECT_TRUE (e->updateLevelCompensationIfPending());

    // After 1000 more samples the fade is expected to be over, so a new level change is no longer
    // evaluated.
    e->process (l.data(), r.data(), nullptr, nullptr, 1000);
    e->setBandLevel (3, 0.2f);
    EXPECT_FALSE (e->updateLevelCompensationIfPending());
}

TEST (LevelCompensationLifecycle, ResonanceRebuildsEveryBandLevelsOnlyResum)
{
    auto e = steepEngine (44100.0, 0.725f);
    e->updateLevelCompensationIfPending();
    ASSERT_EQ (probe (*e).compensationDirtyMask(), 0u);
    const float before = probe (*e).levelCompensationRamp().target;

    // Level changes mark no band dirty because the band responses stay; the update only re-weights
    // them, which still moves the target.
    for (int b = 0; b < 24; ++b)
        e->setBandLevel (b, 0.9f);

    EXPECT_EQ (probe (*e).compensationDirtyMask(), 0u);
    e->updateLevelCompensationIfPending();
    EXPECT_NE (probe (*e).levelCompensationRamp().target, before);
    EXPECT_NEAR (probe (*e).levelCompensationRamp().target, independentGain (*e, 0.725f).gain, 1e-4);

    // A resonance change alters every band's response, so all bands go dirty and one update clears
    // them.
    e->setResonance (0.95f);
    EXPECT_EQ (probe (*e).compensationDirtyMask(), BandFilterEngine::allBands);
    e->updateLevelCompensationIfPending();
    EXPECT_EQ (probe (*e).compensationDirtyMask(), 0u);
    // The table follows the resonance target at once, not its glide.
    EXPECT_NEAR (probe (*e).levelCompensationRamp().target, independentGain (*e, 0.95f).gain, 1e-4);

    float notes[48] = {};
    notes[5] = 333.0f;
    e->setNoteTuning (notes, false);
    // Retuning a single note dirties only that band, bit 5 of the mask.
    EXPECT_EQ (probe (*e).compensationDirtyMask(), uint64_t (1) << 5);
}

TEST (LevelCompensationLifecycle, NewTargetRampsOverTenMilliseconds)
{
    auto e = steepEngine (44100.0, 0.725f);
    e->updateLevelCompensationIfPending();
    const auto& ramp = probe (*e).levelCompensationRamp();
    ASSERT_NE (ramp.target, 1.0f);
    // 440 samples is floor (44100 × 0.01f), the 10 ms length; current stays at 1 until the ramp is
    // ticked.
    EXPECT_EQ (ramp.remaining, 440);
    EXPECT_EQ (ramp.current, 1.0f);
}

TEST (LevelCompensationLifecycle, BinTableFollowsTheSampleRate)
{
    auto e = steepEngine (48000.0, 0.725f);
    e->updateLevelCompensationIfPending();
    EXPECT_EQ (probe (*e).compensationBinSampleRate(), 48000.0);
    // Bins hold tan (π f / rate) for each bin frequency; at 48 kHz top / 20 is 1000, so bin 0 uses
    // 1000^(0.5/64) and bin 63 uses 1000^(63.5/64).
    EXPECT_NEAR (probe (*e).compensationBin (0), std::tan (pi * 20.0 * std::pow (1000.0, 0.5 / 64.0) / 48000.0), 1e-15);
    EXPECT_NEAR (probe (*e).compensationBin (63), std::tan (pi * 20.0 * std::pow (1000.0, 63.5 / 64.0) / 48000.0), 1e-14);

    // Below 44.4 kHz the bins stop at 0.45 times the rate.
    e->prepare (22050.0, 1);
    e->updateLevelCompensationIfPending();
    EXPECT_EQ (probe (*e).compensationBinSampleRate(), 22050.0);
    // At 22.05 kHz the top bin frequency is 0.45 × 22050 = 9922.5 Hz.
    const double top = 0.45 * 22050.0;
    EXPECT_NEAR (probe (*e).compensationBin (63), std::tan (pi * 20.0 * std::pow (top / 20.0, 63.5 / 64.0) / 22050.0), 1e-14);
    EXPECT_NEAR (probe (*e).levelCompensationRamp().target, independentGain (*e, 0.725f).gain, 1e-4);

    // Oversampled: the processing rate counts.
    e->prepare (352800.0, 16);
    e->updateLevelCompensationIfPending();
    // The table takes the 352.8 kHz passed to prepare, and the gain rebuilt at that rate agrees.
    EXPECT_EQ (probe (*e).compensationBinSampleRate(), 352800.0);
    EXPECT_NEAR (probe (*e).levelCompensationRamp().target, independentGain (*e, 0.725f).gain, 1e-4);
}
