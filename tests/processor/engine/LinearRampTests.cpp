/*
 * Checks how LinearRamp turns a rate and a float time into a whole sample length in prepare, and
 * how setTarget, tick and applyToStereo move current toward target over exactly that many samples.
 * prepare snaps current to target and stops any ramp, so each test prepares before setting a
 * target.
 */
#include "processor/engine/LinearRamp.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kelvane;

namespace
{
    struct LengthCase
    {
        double rate;
        float seconds;
        int32_t samples;
    };

    // The time is a float constant: 0.01f and 0.02f lie just below 10 and 20 ms,
    // so the floor lands one sample short wherever the product would be whole.
    const LengthCase lengthCases[] = {
        { 44100.0, 0.01f, 440 },
        { 44100.0, 0.02f, 881 },
        { 48000.0, 0.01f, 479 },
        { 48000.0, 0.15f, 7200 },
        { 705600.0, 0.01f, 7055 },
        { 44100.0, 0.0f, 0 },
    };

    class LinearRampLength : public ::testing::TestWithParam<LengthCase> {};
}

TEST_P (LinearRampLength, PrepareFloorsRateTimesFloatTime)
{
    const auto c = GetParam();
    LinearRamp ramp;
    ramp.prepare (c.rate, c.seconds);
    // The length is the floor of rate times the float time: 0.15f lies slightly above 0.15, so
    // 48000 × 0.15f still floors to 7200.
    EXPECT_EQ (ramp.length, c.samples);
    EXPECT_EQ (ramp.sampleRate, c.rate);
}

INSTANTIATE_TEST_SUITE_P (Lengths, LinearRampLength, ::testing::ValuesIn (lengthCases));

TEST (LinearRamp, PrepareJumpsToTheTarget)
{
    LinearRamp ramp;
    ramp.prepare (44100.0, 0.01f);
    ramp.setTarget (0.8f);
    ramp.tick();
    ASSERT_TRUE (ramp.isRamping());

    ramp.prepare (48000.0, 0.01f);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.current, 0.8f);
    EXPECT_EQ (ramp.tick(), 0.8f);
}

TEST (LinearRamp, ReachesTheTargetExactlyAfterItsLength)
{
    LinearRamp ramp;
    ramp.prepare (44100.0, 0.01f);
    ramp.setTarget (1.0f);
    // A new target starts with the full length remaining.
    ASSERT_EQ (ramp.remaining, 440);

    float previous = 0.0f;

    for (int i = 1; i < 440; ++i)
    {
        const float v = ramp.tick();
        ASSERT_GT (v, previous) << "tick " << i;
        ASSERT_LT (v, 1.0f) << "tick " << i;
        previous = v;
    }

    // Accumulated steps are close to linear, and the last tick lands on the target.
    EXPECT_NEAR (previous, 439.0f / 440.0f, 1e-5f);
    // The 440th tick returns exactly 1, so rounding in the summed steps never leaves the ramp
    // short of its target.
    EXPECT_EQ (ramp.tick(), 1.0f);
    EXPECT_FALSE (ramp.isRamping());
}

TEST (LinearRamp, IdleTickYieldsTheTargetAndChangesNothing)
{
    LinearRamp ramp;
    ramp.target = 0.3f;
    ramp.current = 0.1f; // only reachable by hand, but shows what an idle tick reads
    ramp.remaining = 0;

    // An idle tick returns target rather than current, and moves neither.
    EXPECT_EQ (ramp.tick(), 0.3f);
    EXPECT_EQ (ramp.current, 0.1f);
    EXPECT_EQ (ramp.remaining, 0);
}

TEST (LinearRamp, SettingThePresentTargetKeepsTheRampAsItIs)
{
    LinearRamp ramp;
    ramp.prepare (44100.0, 0.01f);
    ramp.setTarget (1.0f);

    for (int i = 0; i < 100; ++i)
        ramp.tick();

    const float current = ramp.current, step = ramp.step;
    ramp.setTarget (1.0f);
    // After 100 of 440 ticks, the same target leaves 340 to go, with current and step unchanged.
    EXPECT_EQ (ramp.remaining, 340);
    EXPECT_EQ (ramp.current, current);
    EXPECT_EQ (ramp.step, step);
}

TEST (LinearRamp, RetargetingStartsAFullRampFromWhereItIs)
{
    LinearRamp ramp;
    ramp.prepare (44100.0, 0.01f);
    ramp.setTarget (1.0f);

    for (int i = 0; i < 220; ++i)
        ramp.tick();

    const float from = ramp.current;
    ramp.setTarget (0.0f);
    // A new target restarts the full 440 samples, with step (target − current) / length taken from
    // the halfway value.
    EXPECT_EQ (ramp.remaining, 440);
    EXPECT_EQ (ramp.step, (0.0f - from) / 440.0f);

    for (int i = 0; i < 440; ++i)
        ramp.tick();

    // The final tick lands exactly on 0.
    EXPECT_EQ (ramp.current, 0.0f);
}

TEST (LinearRamp, WithoutLengthANewTargetIsTakenAtOnce)
{
    LinearRamp ramp;
    ramp.prepare (44100.0, 0.0f);
    ramp.setTarget (0.25f);
    // With zero length no ramp starts; current takes the target at once.
    EXPECT_EQ (ramp.current, 0.25f);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.tick(), 0.25f);
}

TEST (LinearRamp, AppliesOneTickedGainToBothChannels)
{
    LinearRamp ramp;
    ramp.prepare (1000.0, 0.003f); // 3 samples
    ramp.setTarget (1.0f);

    std::vector<float> left (5, 2.0f), right (5, -4.0f);
    ramp.applyToStereo (left.data(), right.data(), 5);

    LinearRamp twin;
    twin.prepare (1000.0, 0.003f);
    twin.setTarget (1.0f);

    for (size_t i = 0; i < 5; ++i)
    {
        // The twin replays the same ticks, so each sample of both channels must equal its input
        // times that sample's gain.
        const float g = twin.tick();
        EXPECT_EQ (left[i], 2.0f * g) << i;
        EXPECT_EQ (right[i], -4.0f * g) << i;
    }

    // 1000 × 0.003f gives 3 samples, so by the fifth sample the ramp has ended and the gain is 1.
    EXPECT_EQ (left[4], 2.0f);
}
