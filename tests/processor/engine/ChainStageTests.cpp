/*
 * Unit tests that drive single stages of the engine chain directly: the bypass crossfade, the ring
 * modulator with its DC blocker, sample-and-hold, the dry/wet mix and the soft clipper. Each test
 * fills Stereo buffers with constants or ramps, lets the stage process them in place and checks
 * exact samples against the settings. setAmount followed by jumpToTarget skips a stage's parameter
 * ramp so results hold from the first sample. Where jumpToTarget is left out, the test checks the
 * ramp itself.
 */
#include "processor/engine/BypassCrossfade.h"
#include "processor/engine/DryWetMix.h"
#include "processor/engine/RingModulator.h"
#include "processor/engine/SampleAndHold.h"
#include "processor/engine/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvane;

namespace
{
    // Two channels of n samples, each filled with value; size reads the left channel.
    struct Stereo
    {
        explicit Stereo (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
        std::vector<float> left, right;
        int size() const { return (int) left.size(); }
    };

    // Every sample is distinct, left 0.01 (i + 1) and right -0.02 (i + 1), so a held or blended
    // value shows which input sample it came from; sample 3 on the left is 0.04.
    Stereo ramp (int n)
    {
        Stereo s (n);
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = 0.01f * (float) (i + 1);
            s.right[(size_t) i] = -0.02f * (float) (i + 1);
        }
        return s;
    }
}

TEST (BypassCrossfade, SwitchingPrimesTheFadesOnceAndEndsOnTheDryCopy)
{
    BypassCrossfade crossfade;
    crossfade.setFadeTime (1000.0, 10.0f); // 10 samples

    // Before any switch every fade slot reports that it has finished.
    for (int i = 0; i < numFadeSlots; ++i)
        EXPECT_TRUE (crossfade.slot (i).hasFinished()) << i;

    Stereo wet (4, 1.0f), dry (4, 0.5f);
    crossfade.process (wet.left.data(), wet.right.data(), dry.left.data(), dry.right.data(), 4);
    EXPECT_EQ (wet.left, std::vector<float> (4, 1.0f)) << "settled on the wet side: untouched";

    // Switching to bypass primes the wet fade-out at 1 and the dry fade-in at 0.
    crossfade.setBypassed (true);
    EXPECT_EQ (crossfade.slot (wetFadeOut).value, 1.0f);
    EXPECT_EQ (crossfade.slot (dryFadeIn).value, 0.0f);

    Stereo wet2 (3, 1.0f), dry2 (3, 0.5f);
    crossfade.process (wet2.left.data(), wet2.right.data(), dry2.left.data(), dry2.right.data(), 3);
    // By the second sample the gains have moved one tenth of the way: 1.0 x 0.9 + 0.5 x 0.1 =
    // 0.95.
    EXPECT_FLOAT_EQ (wet2.left[1], 0.9f + 0.5f * 0.1f);
    const float afterThree = crossfade.slot (wetFadeOut).value;

    crossfade.setBypassed (true);
    EXPECT_EQ (crossfade.slot (wetFadeOut).value, afterThree) << "a second call does not restart the fade";

    // The 3 + 20 samples cover the 10-sample fade. The stage reports full bypass only after a
    // chunk in which no fade ran, and that chunk must equal the dry copy.
    Stereo wet3 (20, 1.0f), dry3 (20, 0.5f);
    crossfade.process (wet3.left.data(), wet3.right.data(), dry3.left.data(), dry3.right.data(), 20);
    EXPECT_FALSE (crossfade.isFullyBypassed()) << "the fade ran in this chunk";
    Stereo wet4 (5, 1.0f), dry4 (5, 0.25f);
    crossfade.process (wet4.left.data(), wet4.right.data(), dry4.left.data(), dry4.right.data(), 5);
    EXPECT_TRUE (crossfade.isFullyBypassed());
    EXPECT_EQ (wet4.left, dry4.left) << "then exactly the dry copy";

    // Switching back primes the opposite pair of slots, the wet fade-in at 0 and the dry fade-out
    // at 1.
    crossfade.setBypassed (false);
    EXPECT_FALSE (crossfade.isFullyBypassed());
    EXPECT_EQ (crossfade.slot (wetFadeIn).value, 0.0f);
    EXPECT_EQ (crossfade.slot (dryFadeOut).value, 1.0f);
}

TEST (RingModulator, MultipliesThroughTheDcBlockerAndStartsCleanWhenItComesBack)
{
    RingModulator ring;
    ring.prepare (48000.0);
    // 31.4159 is 2 pi x 5, so the coefficient is exp (-2 pi 5 / 48000): a one-pole DC blocker at 5
    // Hz.
    EXPECT_FLOAT_EQ (ring.dcCoefficient(), (float) std::exp (-31.41592653589793 / 48000.0));
    // beginChunk returns whether the stage works in this chunk; at amount 0 with nothing left to
    // fade it returns false.
    EXPECT_FALSE (ring.beginChunk()) << "off and settled: the engine makes no carriers";

    ring.setAmount (1.0f);
    ring.jumpToTarget();
    ASSERT_TRUE (ring.beginChunk());

    // A constant input times a constant carrier is DC, which the blocker takes away.
    Stereo x (24000, 0.5f), carrier (24000, 2.0f);
    ring.process (x.left.data(), x.right.data(), carrier.left.data(), carrier.right.data(), 24000);
    // 0.5 x 2.0 = 1.0 leaves the multiplier.
    EXPECT_FLOAT_EQ (x.left[0], 1.0f) << "the first sample passes: the blocker has no history";
    EXPECT_NEAR (x.left[4800], std::exp (-3.14159265f), 0.002f) << "5 Hz: down to e^-pi after 0.1 s";
    // By the last sample, 0.5 s in, the decay is e^-5pi, about 1.5e-7.
    EXPECT_LT (std::abs (x.left[23999]), 1.0e-5f);

    // Off for a chunk, then on again: the blocker's history is gone.
    ring.setAmount (0.0f);
    ring.jumpToTarget();
    EXPECT_FALSE (ring.beginChunk());
    ring.setAmount (1.0f);
    ring.jumpToTarget();
    ASSERT_TRUE (ring.beginChunk());
    Stereo y (1, 0.5f), c (1, 2.0f);
    ring.process (y.left.data(), y.right.data(), c.left.data(), c.right.data(), 1);
    EXPECT_FLOAT_EQ (y.left[0], 1.0f);
}

TEST (SampleAndHold, HoldsFourHostSamplesAtEveryFactorAndRestartsItsPeriod)
{
    for (const int factor : { 1, 2, 16 })
    {
        SampleAndHold hold;
        hold.prepare (48000.0 * factor, factor);
        hold.setAmount (1.0f);
        hold.jumpToTarget();

        auto x = ramp (12 * factor);
        hold.process (x.left.data(), x.right.data(), x.size());

        for (int i = 0; i < x.size(); ++i)
        {
            // Each sample must equal the first sample of its period of 4 x factor; with factor 16
            // and i = 70 the period starts at 64, so the left value is 0.65.
            const int start = i - i % (4 * factor);
            ASSERT_NEAR (x.left[(size_t) i], 0.01f * (float) (start + 1), 1.0e-6f) << factor << ", " << i;
            ASSERT_NEAR (x.right[(size_t) i], -0.02f * (float) (start + 1), 1.0e-6f) << factor << ", " << i;
        }
    }

    SampleAndHold hold;
    hold.prepare (48000.0, 1);
    auto untouched = ramp (8);
    hold.process (untouched.left.data(), untouched.right.data(), 8);
    EXPECT_EQ (untouched.left, ramp (8).left) << "off: nothing held";

    hold.setAmount (1.0f);
    hold.jumpToTarget();
    auto first = ramp (6);
    hold.process (first.left.data(), first.right.data(), 6);
    hold.setAmount (0.0f);
    hold.jumpToTarget();
    auto off = ramp (3);
    hold.process (off.left.data(), off.right.data(), 3);
    hold.setAmount (1.0f);
    hold.jumpToTarget();
    auto again = ramp (4);
    hold.process (again.left.data(), again.right.data(), 4);
    // The 6 samples before would leave a continuing period halfway through; all four equal 0.01
    // only if the period restarts when the stage is turned on.
    for (const float x : again.left)
        EXPECT_FLOAT_EQ (x, 0.01f) << "on again: a new period from its first sample";
}

TEST (DryWetMix, BlendsTowardsTheWetSignalAlongItsRamp)
{
    DryWetMix mix;
    mix.prepare (1000.0); // 10 samples
    const auto dry = ramp (20);

    for (const float amount : { 0.0f, 1.0f, 0.25f })
    {
        mix.setAmount (amount);
        mix.jumpToTarget();
        Stereo wet (20, 1.0f);
        mix.process (wet.left.data(), wet.right.data(), dry.left.data(), dry.right.data(), 20);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ (wet.left[(size_t) i], dry.left[(size_t) i] + amount * (1.0f - dry.left[(size_t) i])) << amount;
    }

    // Without jumpToTarget the amount ramps from 0.25 to 1 over the 10-sample ramp, so the first
    // sample is already above the 0.25 blend and the last is fully wet.
    mix.setAmount (1.0f);
    Stereo wet (20, 1.0f);
    mix.process (wet.left.data(), wet.right.data(), dry.left.data(), dry.right.data(), 20);
    EXPECT_GT (wet.left[0], dry.left[0] + 0.25f * (1.0f - dry.left[0])) << "it moves from where it was";
    EXPECT_EQ (wet.left[19], 1.0f) << "and arrives within its ramp";
}

TEST (SoftClipper, SaturatesWhenOnAndLeavesTheSignalWhenOff)
{
    SoftClipper clip;
    clip.prepare (1000.0);
    Stereo loud (4, 3.0f);
    clip.process (loud.left.data(), loud.right.data(), 4);
    // By default the clipper is off and 3.0 passes unchanged.
    EXPECT_EQ (loud.left[3], 3.0f);

    clip.setAmount (1.0f);
    clip.jumpToTarget();
    clip.process (loud.left.data(), loud.right.data(), 4);
    // Fully on, the output must equal std::tanh to the last bit, about 0.995.
    EXPECT_EQ (loud.left[3], std::tanh (3.0f));

    // Without jumpToTarget the amount ramps down, so early samples lie between tanh (3) and 3 and
    // the twelfth is plain again.
    clip.setAmount (0.0f);
    Stereo fading (12, 3.0f);
    clip.process (fading.left.data(), fading.right.data(), 12);
    EXPECT_GT (fading.left[0], std::tanh (3.0f)) << "fading out blends towards the plain signal";
    EXPECT_LT (fading.left[0], 3.0f);
    EXPECT_EQ (fading.left[11], 3.0f);
}
