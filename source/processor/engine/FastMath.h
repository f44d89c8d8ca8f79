#pragma once

#include <cstdint>
#include <cstring>

// tanh, exp and the sine of the engine, written once for W-lane vectors of
// floats. The scalar forms run the very same lane arithmetic (one lane of a
// four-lane vector), so every kernel width and the scalar model give the same
// bits. Built with -ffp-contract=off: no fused multiply-add anywhere.
//
// Accuracy against the C library: tanh and exp within a few units in the last
// place over the whole float range; sinTurns within about two.
namespace kelvane::fastmath
{
    template <int W>
    struct Lanes
    {
        typedef float F __attribute__((vector_size (W * sizeof (float))));
        typedef int32_t I __attribute__((vector_size (W * sizeof (int32_t))));
    };

    #define KELVANE_FASTMATH_INLINE inline __attribute__((always_inline))

    // x in every lane. Subtracting +0 leaves every value as it is, -0 included
    // (adding +0 would turn -0 into +0), so this is one broadcast.
    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F splat (float x) noexcept
    {
        return x - typename Lanes<W>::F {};
    }

    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F absolute (typename Lanes<W>::F x) noexcept
    {
        using I = typename Lanes<W>::I;
        return (typename Lanes<W>::F) ((I) x & 0x7fffffff);
    }

    // The sign bit of s on the magnitude of x.
    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F withSignOf (typename Lanes<W>::F x, typename Lanes<W>::F s) noexcept
    {
        using I = typename Lanes<W>::I;
        return (typename Lanes<W>::F) (((I) x & 0x7fffffff) | ((I) s & (int32_t) 0x80000000u));
    }

    // e^x for x within -87.3 .. 88.7 (the caller keeps it there): Cody and
    // Waite's reduction by ln 2, a minimax polynomial on the remainder, and
    // the power of two put straight into the exponent bits.
    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F exp (typename Lanes<W>::F x) noexcept
    {
        using F = typename Lanes<W>::F;
        using I = typename Lanes<W>::I;

        // Round to nearest by the 1.5 * 2^23 trick: no rounding mode involved.
        const F shifter = splat<W> (12582912.0f);
        const F n = (x * 1.44269504088896341f + shifter) - shifter;
        const F r = (x - n * 0.693359375f) - n * -2.12194440e-4f;

        F p = splat<W> (1.9875691500e-4f);
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        p = p * (r * r) + r + 1.0f;

        // A NaN lane gets a harmless power of two and stays NaN through p.
        const F whole = n == n ? n : splat<W> (0.0f);
        const I exponent = (__builtin_convertvector (whole, I) + 127) << 23;
        return p * (F) exponent;
    }

    // tanh for every float: an odd polynomial near zero, 1 - 2 / (e^2|x| + 1)
    // beyond, exactly +-1 from about 9 on. Infinite inputs give +-1; only a
    // NaN gives NaN.
    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F tanh (typename Lanes<W>::F x) noexcept
    {
        using F = typename Lanes<W>::F;

        const F a = absolute<W> (x);

        // Near zero: x + x^3 P(x^2).
        const F z = x * x;
        F p = splat<W> (-5.70498872745e-3f);
        p = p * z + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        const F small = p * z * x + x;

        // Beyond: e^2a, kept below the float range (tanh is 1 there anyway).
        // A NaN stays NaN, so a broken input still shows downstream.
        const F twice = a + a;
        const F limited = twice > 88.0f ? splat<W> (88.0f) : twice;
        const F e = exp<W> (limited);
        const F large = 1.0f - 2.0f / (e + 1.0f);

        // The sign of x, zero's included.
        return withSignOf<W> (a < 0.625f ? small : large, x);
    }

    // sin (2 pi t) for a phase in turns. The phase is folded into a quarter
    // turn, where a sine polynomial serves up to an eighth and a cosine one
    // beyond, so quarter and half turns come out exact.
    template <int W>
    KELVANE_FASTMATH_INLINE typename Lanes<W>::F sinTurns (typename Lanes<W>::F t) noexcept
    {
        using F = typename Lanes<W>::F;

        const F shifter = splat<W> (12582912.0f);
        const F u = t - ((t + shifter) - shifter);         // -0.5 .. 0.5
        F a = absolute<W> (u);
        a = a > 0.25f ? 0.5f - a : a;                        // 0 .. 0.25: sin is symmetric about a quarter

        const F x = a * 6.28318530717958648f;               // 0 .. pi/4 below an eighth
        const F x2 = x * x;
        F s = splat<W> (-1.9515295891e-4f);
        s = s * x2 + 8.3321608736e-3f;
        s = s * x2 - 1.6666654611e-1f;
        s = s * x2 * x + x;

        const F y = (0.25f - a) * 6.28318530717958648f;      // 0 .. pi/4 above an eighth
        const F y2 = y * y;
        F c = splat<W> (2.443315711809948e-5f);
        c = c * y2 - 1.388731625493765e-3f;
        c = c * y2 + 4.166664568298827e-2f;
        c = c * (y2 * y2) - 0.5f * y2 + 1.0f;

        return withSignOf<W> (a <= 0.125f ? s : c, u);
    }

    // A phase in turns reduced to -0.5 .. 0.5 in double precision (round to
    // nearest by the 1.5 * 2^52 trick), then given to float: what sinTurns takes.
    inline float wrapTurns (double t) noexcept
    {
        constexpr double shifter = 6755399441055744.0;
        return (float) (t - ((t + shifter) - shifter));
    }

    // The scalar forms: lane 0 of the four-lane arithmetic.
    inline float tanh (float x) noexcept      { return tanh<4> (splat<4> (x))[0]; }
    inline float sinTurns (float t) noexcept  { return sinTurns<4> (splat<4> (t))[0]; }

    // In place over a buffer, four at a time.
    inline void tanhInPlace (float* x, int numSamples) noexcept
    {
        using F = Lanes<4>::F;
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            F v;
            std::memcpy (&v, x + i, sizeof (v));
            v = tanh<4> (v);
            std::memcpy (x + i, &v, sizeof (v));
        }

        for (; i < numSamples; ++i)
            x[i] = tanh (x[i]);
    }
}
