/*
 * Exercises the trip modulation of BandFilterEngine: the logarithmic speed mapping, the LFO
 * position split into a whole cycle count and a phase, the SplitMix64 random walk, and the pan and
 * per-band LFO values that computeTripModulation derives from a shape blend. Expected values are
 * rebuilt here from sines, cosine interpolation and an independent SplitMix64, then compared with
 * engine state read through the probe. setLfoPhase places the position exactly before each
 * computeTripModulation call. The last tests run process to watch the depth fade out and a
 * pan-only trip keep the bank's power.
 */
#include "processor/engine/BandFilterEngine.h"
#include "BandFilterEngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace kelvane;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    std::unique_ptr<BandFilterEngine> makeEngine (double rate = 44100.0)
    {
        auto e = std::make_unique<BandFilterEngine>();
        e->prepare (rate, 1);
        return e;
    }

    // Runs n samples of silence, which advances the LFO and the ramps.
    void runSilence (BandFilterEngine& e, int n)
    {
        std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
        e.process (l.data(), r.data(), nullptr, nullptr, n);
    }

    // The published SplitMix64 step, written out independently of the engine.
    uint64_t splitMix64 (uint64_t seed)
    {
        uint64_t z = seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    double walkValue (uint64_t n)
    {
        // Keeps the top 24 bits (a shift by 40) and maps 0..16777215 linearly onto −1..1: 0 gives
        // −1 and the all-ones value gives +1.
        return 2.0 * (double) (splitMix64 (n) >> 40) / 16777215.0 - 1.0;
    }
}

//==============================================================================
struct SpeedCase
{
    float normalised;
    double hz;
};

class TripModulationSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P (TripModulationSpeed, IsLogarithmicFromAHundredthOfAHertzToTwoKilohertz)
{
    BandFilterEngine e;
    e.setTrip (true, false, GetParam().normalised, 0.0f, 0.0f, 0.0f);
    // Speed is 0.01 × 200000^x with x clamped to [0, 1]: 0.5 gives 0.01 × √200000 ≈ 4.472 Hz, and
    // −3 and 7 land on the ends.
    EXPECT_NEAR (e.tripSpeed(), GetParam().hz, GetParam().hz * 2e-6);
}

INSTANTIATE_TEST_SUITE_P (Speeds, TripModulationSpeed, ::testing::Values (
    SpeedCase { 0.0f, 0.01 },
    SpeedCase { 1.0f, 2000.0 },
    SpeedCase { 0.5f, 4.47213595 },
    SpeedCase { 0.18f, 0.01 * std::pow (200000.0, 0.18) },
    SpeedCase { -3.0f, 0.01 },
    SpeedCase { 7.0f, 2000.0 }));

//==============================================================================
struct PhaseCase
{
    bool reversed;
    double position;
    int64_t cycle;
    double phase;
};

class TripModulationLfoPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P (TripModulationLfoPhase, SplitsThePositionIntoCyclesAndPhase)
{
    const auto c = GetParam();
    auto e = makeEngine();
    e->setTrip (true, c.reversed, 0.5f, 0.0f, 0.0f, 0.0f);
    runSilence (*e, 3);
    // Processing first leaves the counter nonzero, so the check below shows setLfoPhase resetting
    // it.
    ASSERT_NE (probe (*e).lfoCounter(), 0);

    e->setLfoPhase (c.position);
    // The cycle is the floor of the position, stored unsigned, so −1 compares as its wrapped
    // value; the phase is the fraction in [0, 1).
    EXPECT_EQ (probe (*e).tripCycle(), (uint64_t) c.cycle);
    EXPECT_DOUBLE_EQ (probe (*e).tripPhase(), c.phase);
    EXPECT_EQ (probe (*e).lfoCounter(), 0);
}

// Reversed runs negate the position first: 2.25 becomes −2.25, whose floor is −3 with phase 0.75.
INSTANTIATE_TEST_SUITE_P (Positions, TripModulationLfoPhase, ::testing::Values (
    PhaseCase { false, 2.25, 2, 0.25 },
    PhaseCase { false, -0.25, -1, 0.75 },
    PhaseCase { true, 2.25, -3, 0.75 },   // running backwards the position is negated
    PhaseCase { true, -5.5, 5, 0.5 },
    PhaseCase { false, 0.0, 0, 0.0 }));

TEST (TripModulationPhase, AdvancesBySpeedOverRateAndCountsWholeCycles)
{
    for (bool reversed : { false, true })
    {
        auto e = makeEngine();
        e->setTrip (true, reversed, 0.5f, 0.0f, 0.0f, 0.0f);
        e->setTripSpeedHz (441.0); // a hundredth of a cycle per sample
        e->setLfoPhase (reversed ? -10.3 : 10.3);
        runSilence (*e, 250);

        // 441 Hz at 44.1 kHz is 0.01 cycles per sample, so 250 samples move 2.5 cycles: from 10.3
        // up to 12.8, or reversed, the negated −10.3 stored as 10.3 falls to 7.8.
        const double expected = reversed ? 10.3 - 2.5 : 10.3 + 2.5;
        // The cycle count read back as signed, plus the phase, gives the running position.
        const double position = (double) (int64_t) probe (*e).tripCycle() + probe (*e).tripPhase();
        EXPECT_NEAR (position, expected, 1e-9) << reversed;
        EXPECT_GE (probe (*e).tripPhase(), 0.0);
        EXPECT_LT (probe (*e).tripPhase(), 1.0);
    }
}

TEST (TripModulationPhase, TempoSpeedIsTakenOnlyWhenItChanges)
{
    auto e = makeEngine();
    e->setTripSpeedHz (2.0);
    runSilence (*e, 2);
    // Two processed samples count two on the LFO counter.
    ASSERT_EQ (probe (*e).lfoCounter(), 2);

    e->setTripSpeedHz (2.0);
    // Repeating the same tempo speed keeps the counter; a different one resets it and is taken as
    // given, even below the 0.01 Hz floor of the speed control.
    EXPECT_EQ (probe (*e).lfoCounter(), 2);
    e->setTripSpeedHz (1.0 / 256.0);
    EXPECT_EQ (probe (*e).lfoCounter(), 0);
    EXPECT_EQ (e->tripSpeed(), (float) (1.0 / 256.0));
}

//==============================================================================
TEST (TripModulationRandomWalk, IsTheTopOfSplitMix64ScaledToPlusMinusOne)
{
    // First output of SplitMix64 seeded with 0, as published: 0xe220a8397b1dcdaf.
    EXPECT_NEAR (BandFilterEngine::tripRandom (0), 2.0 * 0xe220a8 / 16777215.0 - 1.0, 1e-7);

    std::mt19937_64 rng (3);

    for (int i = 0; i < 1000; ++i)
    {
        // Seeds 0, 2^62, 2^63 and 3 × 2^62 come first, then a fixed pseudo-random sequence from a
        // seeded generator.
        const uint64_t n = i < 4 ? (uint64_t) i * 0x4000000000000000ull : rng();
        EXPECT_NEAR (BandFilterEngine::tripRandom (n), walkValue (n), 1.2e-7) << n;
    }

    // The all-ones seed covers the very top of the input range.
    EXPECT_NEAR (BandFilterEngine::tripRandom (~uint64_t (0)), walkValue (~uint64_t (0)), 1.2e-7);
}

//==============================================================================
struct PanCase
{
    float shape;
    double cycle;   // cycle number plus phase
    float toPan;
};

class TripModulationPan : public ::testing::TestWithParam<PanCase> {};

TEST_P (TripModulationPan, BlendsSineAndRandomWalkByShape)
{
    const auto c = GetParam();
    auto e = makeEngine();
    e->setLfoPhase (c.cycle);

    // The expectation rounds the phase through float before use, and the 2e-6 tolerance covers
    // what remains.
    const double p = (double) (float) probe (*e).tripPhase();
    const auto n = probe (*e).tripCycle();
    const double s = std::sin (2.0 * pi * p);
    // Walk values of this cycle and the next are cosine-interpolated: weight 0 at phase 0, 0.5 at
    // phase 0.5, near 1 just before the next cycle.
    const double a = walkValue (n), b = walkValue (n + 1);
    const double w = a + (0.5 - 0.5 * std::cos (pi * p)) * (b - a);
    // Shape blends sine (0) into walk (1), and toPan scales the result: shape 0.25 goes a quarter
    // of the way from sine to walk.
    const double expected = (s + c.shape * (w - s)) * c.toPan;

    e->computeTripModulation (c.shape, 1.0f, 0.0f, c.toPan);
    EXPECT_NEAR (probe (*e).tripPan(), expected, 2e-6);

    // The pan gains follow: angle (x + 1) pi / 4.
    const double angle = ((double) probe (*e).tripPan() + 1.0) * pi * 0.25;
    // Constant-power pan: x = −1 gives angle 0, all left; x = 0 gives π/4, both about 0.707; x = 1
    // gives π/2, all right.
    EXPECT_NEAR (probe (*e).panLeftGain (0), std::cos (angle), 2e-6);
    EXPECT_NEAR (probe (*e).panRightGain (1), std::sin (angle), 2e-6);
}

// Position −2.4 has cycle −3 and phase 0.6, so the unsigned cycle count wraps, and n + 1 with it.
INSTANTIATE_TEST_SUITE_P (Shapes, TripModulationPan, ::testing::Values (
    PanCase { 0.0f, 3.125, 1.0f },     // sine at an eighth of a cycle
    PanCase { 0.0f, 3.75, 0.5f },
    PanCase { 1.0f, 7.0, 1.0f },       // walk at the start of a cycle: this cycle's value
    PanCase { 1.0f, 7.5, 1.0f },       // half way to the next one
    PanCase { 1.0f, 7.999, 1.0f },     // nearly the next one
    PanCase { 0.25f, 1234.3, 0.8f },
    PanCase { 1.0f, -2.4, 1.0f }));    // the cycle count wraps below zero

TEST (TripModulationPan, WalkRepeatsForTheSameCycles)
{
    auto e = makeEngine();
    e->setLfoPhase (41.6);
    e->computeTripModulation (1.0f, 1.0f, 0.0f, 1.0f);
    const float first = probe (*e).tripPan();

    e->setLfoPhase (9.2);
    e->computeTripModulation (1.0f, 1.0f, 0.0f, 1.0f);
    // A different cycle must give a different value, otherwise the repeat check below would prove
    // nothing.
    ASSERT_NE (probe (*e).tripPan(), first);

    e->setLfoPhase (41.6);
    e->computeTripModulation (1.0f, 1.0f, 0.0f, 1.0f);
    // The walk depends only on the cycle and phase, so returning to 41.6 reproduces the value
    // exactly.
    EXPECT_EQ (probe (*e).tripPan(), first);
}

TEST (TripModulationPan, NoPanWithoutTripOrWithoutAmount)
{
    auto e = makeEngine();
    e->setLfoPhase (0.25);
    // With the second argument at zero, pan and depth are both zero even though depth 1 is asked
    // for.
    e->computeTripModulation (0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ (probe (*e).tripPan(), 0.0f);
    EXPECT_EQ (probe (*e).tripDepth(), 0.0f);
    // A pan amount of zero removes only the pan; depth follows its argument.
    e->computeTripModulation (0.0f, 1.0f, 0.6f, 0.0f);
    EXPECT_EQ (probe (*e).tripPan(), 0.0f);
    EXPECT_FLOAT_EQ (probe (*e).tripDepth(), 0.6f);
}

//==============================================================================
struct LfoCase
{
    float shape;
    double position;
};

class TripModulationLfoShape : public ::testing::TestWithParam<LfoCase> {};

TEST_P (TripModulationLfoShape, BandPhasesFollowTheShape)
{
    const auto c = GetParam();
    auto e = makeEngine();
    e->setLfoPhase (c.position);
    e->computeTripModulation (c.shape, 1.0f, 0.7f, 0.0f);
    EXPECT_FLOAT_EQ (probe (*e).tripDepth(), 0.7f);

    const double p = probe (*e).tripPhase();

    for (int i = 0; i < 48; ++i)
    {
        const double x = i / 48.0, g = i % 2 == 1 ? 0.5 : 0.0;
        // Shapes up to 0.5 blend a wave through the bank (i / 48) toward even and odd halves (0
        // and 0.5); above 0.5 the halves blend toward the phaseOrder scatter. Shape 0.3, band 1:
        // 1/48 + 0.6 × (0.5 − 1/48) ≈ 0.308.
        const double offset = c.shape <= 0.5f ? x + 2.0 * c.shape * (g - x)
                                              : g + 2.0 * (c.shape - 0.5) * (probe (*e).phaseOrder (i) / 48.0 - g);
        // Each band's value is a sine over 0..1 at the shared phase plus that band's offset.
        EXPECT_NEAR (probe (*e).tripLfo (i), 0.5 + 0.5 * std::sin (2.0 * pi * (p + offset)), 2e-6) << "band " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Shapes, TripModulationLfoShape, ::testing::Values (
    LfoCase { 0.0f, 0.1 },   // a wave through the bank
    LfoCase { 0.5f, 0.3 },   // even against odd
    LfoCase { 1.0f, 0.7 },   // the scattered order
    LfoCase { 0.3f, 5.9 },
    LfoCase { 0.8f, 2.05 }));

TEST (TripModulationLfoShape, HalfShapePutsParitiesHalfACycleApart)
{
    auto e = makeEngine();
    e->setLfoPhase (0.15);
    e->computeTripModulation (0.5f, 1.0f, 1.0f, 0.0f);

    for (int i = 0; i < 48; i += 2)
    {
        // Offsets of 0 and 0.5 put odd bands half a cycle away, mirroring the even bands around
        // 0.5.
        EXPECT_EQ (probe (*e).tripLfo (i), probe (*e).tripLfo (0)) << i;
        EXPECT_NEAR (probe (*e).tripLfo (i + 1), 1.0f - probe (*e).tripLfo (0), 1e-6f) << i;
    }
}

TEST (TripModulationLfoShape, WithoutDepthTheBandValuesStay)
{
    auto e = makeEngine();
    e->setLfoPhase (0.4);
    e->computeTripModulation (0.0f, 1.0f, 0.0f, 0.0f);

    // With zero depth every band rests at the middle value 0.5.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ (probe (*e).tripLfo (i), 0.5f) << i;
}

//==============================================================================
TEST (TripModulationInProcess, TripOffFadesDepthAndPanToZero)
{
    auto e = makeEngine();
    e->setTrip (true, false, 0.7f, 0.3f, 1.0f, 1.0f);
    runSilence (*e, 2000);
    ASSERT_NE (probe (*e).tripDepth(), 0.0f);

    e->setTrip (false, false, 0.7f, 0.3f, 1.0f, 1.0f);
    // The fade has not finished 877 samples after the trip is switched off, but has by 885, and
    // the pan has reached zero as well.
    runSilence (*e, 877);
    EXPECT_NE (probe (*e).tripDepth(), 0.0f); // still fading
    runSilence (*e, 8);
    EXPECT_EQ (probe (*e).tripDepth(), 0.0f);
    EXPECT_EQ (probe (*e).tripPan(), 0.0f);
}

TEST (TripModulationInProcess, PanOnlyTripKeepsTheBankLevelAndMovesTheImage)
{
    auto moving = makeEngine();
    auto still = makeEngine();

    for (auto* e : { moving.get(), still.get() })
    {
        e->setInputGain (0.3f);

        for (int i = 0; i < 48; ++i)
            e->setBandLevel (i, 0.3f);
    }

    // Only one engine trips, so the other gives the unpanned reference for the same input.
    moving->setTrip (true, false, 0.6f, 0.0f, 0.0f, 1.0f);

    // A mono signal: both channels see the same band sum, so the panned
    // power (sum of squares before the tanh) matches the unpanned one.
    std::mt19937 rng (8);
    std::normal_distribution<float> d (0.0f, 0.2f);
    const int n = 20000;
    std::vector<float> ml ((size_t) n), mr, sl, sr;

    for (auto& x : ml)
        x = d (rng);

    mr = sl = sr = ml;
    moving->process (ml.data(), mr.data(), nullptr, nullptr, n);
    still->process (sl.data(), sr.data(), nullptr, nullptr, n);

    double leftShareMin = 1.0, leftShareMax = 0.0;

    for (size_t i = 2000; i < (size_t) n; ++i)
    {
        // atanh undoes the tanh stage on each output, recovering the band sums before saturation,
        // whose squares give the power.
        const double pm = std::pow (std::atanh ((double) ml[i]), 2) + std::pow (std::atanh ((double) mr[i]), 2);
        const double ps = std::pow (std::atanh ((double) sl[i]), 2) + std::pow (std::atanh ((double) sr[i]), 2);
        ASSERT_NEAR (pm, ps, 1e-4 * ps + 1e-12) << i; // rounding of the 48-band sums only

        // Near-silent samples are skipped, since the share divides by their power.
        if (ps > 1e-8)
        {
            const double share = std::pow (std::atanh ((double) ml[i]), 2) / pm;
            leftShareMin = std::min (leftShareMin, share);
            leftShareMax = std::max (leftShareMax, share);
        }
    }

    // The left share must swing below 10 % and above 90 %, so the image moves nearly all the way
    // to both sides.
    EXPECT_LT (leftShareMin, 0.1);
    EXPECT_GT (leftShareMax, 0.9);
}
