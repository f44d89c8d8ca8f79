/*
 * Checks the fastmath tanh and sinTurns against the standard library and against themselves.
 * Accuracy is measured in ulps over floats sampled from every exponent, and the edges of the
 * range, NaN inputs and exact quarter turns are checked bit for bit. The W-lane versions and
 * tanhInPlace are then held to exactly the scalar bits. The helpers move between floats and their
 * bit patterns with memcpy, and map floats onto ordered integers, so that an ulp distance is a
 * plain subtraction.
 */
#include "processor/engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace kelvane;

namespace
{
    // Floats mapped onto a line of integers, so that the distance between two
    // of them counts the floats in between (+0 and -0 meet at zero).
    int64_t ordered (float f)
    {
        // The sign bit is dropped and negative floats become minus their magnitude bits, so the
        // smallest subnormal and its negative end up 2 apart.
        int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits < 0 ? -(int64_t) (bits & 0x7fffffff) : (int64_t) bits;
    }

    int64_t ulpsApart (float a, float b)
    {
        const int64_t d = ordered (a) - ordered (b);
        return d < 0 ? -d : d;
    }

    uint32_t bitsOf (float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    float fromBits (uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    // Positive finite floats spread over every exponent, subnormals included:
    // each binade sampled at a fixed set of mantissas plus its ends.
    std::vector<float> everyExponent()
    {
        std::vector<float> values;

        // Exponent fields 0 to 254 run from the subnormals to the largest binade; 255 (infinities
        // and NaN) is left out. A step of 4099 gives 2047 mantissas per binade, 521985 values,
        // plus the two extremes added after the loop.
        for (uint32_t exponent = 0; exponent < 255; ++exponent)
            for (uint32_t mantissa = 0; mantissa < (1u << 23); mantissa += 4099)
                values.push_back (fromBits ((exponent << 23) | mantissa));

        values.push_back (fromBits (0x7f7fffffu));
        values.push_back (fromBits (1u));
        return values;
    }

    // sin (2 pi t) with the whole turns taken off exactly, so the reference
    // carries no error of its own at the zero crossings.
    float sinTurnsReference (float t)
    {
        // Subtracting the nearest integer from a float in double is exact and leaves u in [-0.5,
        // 0.5]; for example t = 3.75 gives u = -0.25 and a reference of -1.
        const double u = (double) t - std::nearbyint ((double) t);
        return (float) std::sin (6.283185307179586476925 * u);
    }
}

TEST (FastMath, TanhIsWithinTwoUlpsOfTheLibraryOverEveryExponent)
{
    int64_t worst = 0;
    float worstAt = 0.0f;

    for (const float magnitude : everyExponent())
        for (const float x : { magnitude, -magnitude })
        {
            // Both signs of each magnitude are tried, and only the worst distance and its input
            // are kept for the report.
            const int64_t d = ulpsApart (fastmath::tanh (x), std::tanh (x));

            if (d > worst)
            {
                worst = d;
                worstAt = x;
            }
        }

    EXPECT_LE (worst, 2) << "at " << worstAt;
}

TEST (FastMath, TanhKeepsTheEdgesOfTheFloatRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float smallestSubnormal = std::numeric_limits<float>::denorm_min();
    const float largestSubnormal = std::nextafter (std::numeric_limits<float>::min(), 0.0f);

    struct Case
    {
        float x;
        float expected;
    };

    // tanh x == x to the last bit below 2^-12, subnormals too.
    const Case cases[] = {
        { inf, 1.0f },
        { -inf, -1.0f },
        { std::numeric_limits<float>::max(), 1.0f },
        { -std::numeric_limits<float>::max(), -1.0f },
        { 9.5f, 1.0f },
        { -9.5f, -1.0f },
        { 0.0f, 0.0f },
        { -0.0f, -0.0f },
        { smallestSubnormal, smallestSubnormal },
        { -smallestSubnormal, -smallestSubnormal },
        { largestSubnormal, largestSubnormal },
        { -largestSubnormal, -largestSubnormal },
        { std::numeric_limits<float>::min(), std::numeric_limits<float>::min() },
    };

    // Comparing bit patterns makes -0 differ from +0 and requires subnormals to come back
    // unchanged, which EXPECT_EQ on floats would not.
    for (const auto& c : cases)
        EXPECT_EQ (bitsOf (fastmath::tanh (c.x)), bitsOf (c.expected)) << "tanh (" << c.x << ")";
}

TEST (FastMath, OnlyNaNMakesTanhNaN)
{
    const float quiet = std::numeric_limits<float>::quiet_NaN();

    // NaNs of both signs and with payload bits set must all stay NaN.
    for (const float x : { quiet, -quiet, fromBits (0x7fc12345u), fromBits (0xff800001u) })
        EXPECT_TRUE (std::isnan (fastmath::tanh (x)));

    // ASSERT stops at the first sampled finite or zero input whose result is NaN.
    for (const float magnitude : everyExponent())
        for (const float x : { magnitude, -magnitude })
            ASSERT_FALSE (std::isnan (fastmath::tanh (x))) << "tanh (" << x << ")";
}

TEST (FastMath, SinTurnsIsWithinTwoUlpsOfTheSineOverFourTurnsEachWay)
{
    int64_t worst = 0;
    float worstAt = 0.0f;

    // Every 257th float of [0, 4], both signs: about eight million phases,
    // the tiny ones near zero included.
    for (uint32_t bits = 0; bits <= bitsOf (4.0f); bits += 257)
        for (const float t : { fromBits (bits), -fromBits (bits) })
        {
            const int64_t d = ulpsApart (fastmath::sinTurns (t), sinTurnsReference (t));

            if (d > worst)
            {
                worst = d;
                worstAt = t;
            }
        }

    EXPECT_LE (worst, 2) << "at " << worstAt;
}

TEST (FastMath, SinTurnsHitsQuarterAndHalfTurnsExactly)
{
    for (int quarter = -16; quarter <= 16; ++quarter)
    {
        const float t = 0.25f * (float) quarter;
        // Adding 4 before the second modulo keeps negative quarters in 0 to 3: quarter -3 gives -3
        // % 4 = -3, then 1, so sin of -0.75 turns is expected to be 1.
        const int phase = ((quarter % 4) + 4) % 4;
        const float expected = phase == 1 ? 1.0f : phase == 3 ? -1.0f : 0.0f;

        EXPECT_EQ (fastmath::sinTurns (t), expected) << "t = " << t;
    }
}

namespace
{
    template <int W>
    void expectLanesMatchScalar (const std::vector<float>& inputs)
    {
        using F = typename fastmath::Lanes<W>::F;

        // Only whole groups of W inputs are loaded; each lane is then compared bit for bit with
        // the scalar function on the same input.
        for (size_t start = 0; start + W <= inputs.size(); start += W)
        {
            F v;
            std::memcpy (&v, inputs.data() + start, sizeof (v));
            const F tanhs = fastmath::tanh<W> (v);
            const F sines = fastmath::sinTurns<W> (v);

            for (int lane = 0; lane < W; ++lane)
            {
                const float x = inputs[start + (size_t) lane];
                ASSERT_EQ (bitsOf (tanhs[lane]), bitsOf (fastmath::tanh (x))) << W << " lanes, tanh (" << x << ")";
                ASSERT_EQ (bitsOf (sines[lane]), bitsOf (fastmath::sinTurns (x))) << W << " lanes, sinTurns (" << x << ")";
            }
        }
    }
}

TEST (FastMath, EveryVectorWidthGivesTheScalarBits)
{
    std::vector<float> inputs;

    // Every magnitude up to 8 is kept; above 8 one is kept only when the list length is a multiple
    // of 7.
    for (const float magnitude : everyExponent())
        if (magnitude <= 8.0f || inputs.size() % 7 == 0)
            for (const float x : { magnitude, -magnitude })
                inputs.push_back (x);

    for (const float x : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 0.625f, -0.625f, 0.125f, 0.375f })
        inputs.push_back (x);

    // Odd lengths left over by one width fall in the middle of another.
    inputs.resize (inputs.size() - inputs.size() % 16);

    expectLanesMatchScalar<4> (inputs);
    expectLanesMatchScalar<8> (inputs);
    expectLanesMatchScalar<16> (inputs);
}

TEST (FastMath, TanhInPlaceGivesTheScalarBitsWithATail)
{
    std::vector<float> buffer;

    // 23 samples running from -11 to 10.34; 23 is not a multiple of 4, 8 or 16, so any vector pass
    // leaves a tail.
    for (int i = 0; i < 23; ++i)
        buffer.push_back (-11.0f + 0.97f * (float) i);

    const std::vector<float> input = buffer;
    fastmath::tanhInPlace (buffer.data(), (int) buffer.size());

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ (bitsOf (buffer[i]), bitsOf (fastmath::tanh (input[i]))) << "sample " << i;
}
