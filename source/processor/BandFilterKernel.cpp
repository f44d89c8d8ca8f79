// The per-sample band kernel.
//
// Bands run as vectors of W lanes (4, 8 or 16). The arithmetic per lane is the
// scalar arithmetic, operation for operation (no contraction, no reassociation),
// so every width gives the same bits. The only cross-band step is the sum over
// the 48 bands, whose order matters in floating point: each sample's per-band
// contributions are stored, and after W samples the rows are transposed so the
// sums run in band order 0..47 with one lane per sample.

#include "BandFilterKernel.h"

#include "BandSection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#define KELVANE_KERNEL_INLINE inline __attribute__((always_inline))

namespace
{
    constexpr int numBands = BandFilterEngine::numBands;

    template <int W>
    struct Lanes
    {
        typedef float F __attribute__((vector_size (W * sizeof (float))));
        typedef int32_t I __attribute__((vector_size (W * sizeof (int32_t))));
    };

    template <typename V>
    KELVANE_KERNEL_INLINE V load (const void* p) noexcept
    {
        V v;
        __builtin_memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename V>
    KELVANE_KERNEL_INLINE void store (void* p, V v) noexcept
    {
        __builtin_memcpy (p, &v, sizeof (v));
    }

    // A plain copy into every lane; "vector + x" would turn -0 into +0.
    template <int W>
    KELVANE_KERNEL_INLINE typename Lanes<W>::F splat (float x) noexcept
    {
        typename Lanes<W>::F v;

        for (int i = 0; i < W; ++i)
            v[i] = x;

        return v;
    }

    template <int W>
    KELVANE_KERNEL_INLINE typename Lanes<W>::F absolute (typename Lanes<W>::F x) noexcept
    {
        using I = typename Lanes<W>::I;
        return (typename Lanes<W>::F) ((I) x & 0x7fffffff);
    }

    // Lane selection with constant indices; __builtin_shufflevector is the
    // form both GCC and Clang accept.
    template <int... Indices>
    using Mask = std::integer_sequence<int, Indices...>;

    template <typename V, int... Indices>
    KELVANE_KERNEL_INLINE V shuffle (V a, V b, Mask<Indices...>) noexcept
    {
        return __builtin_shufflevector (a, b, Indices...);
    }

    //==========================================================================
    // Row r, lane c -> row c, lane r; the shuffles are the native unpack and
    // lane-shuffle patterns so each maps to one instruction.
    KELVANE_KERNEL_INLINE void transpose (Lanes<4>::F (&r)[4]) noexcept
    {
        const auto t0 = shuffle (r[0], r[1], Mask<0, 4, 1, 5> {});
        const auto t1 = shuffle (r[2], r[3], Mask<0, 4, 1, 5> {});
        const auto t2 = shuffle (r[0], r[1], Mask<2, 6, 3, 7> {});
        const auto t3 = shuffle (r[2], r[3], Mask<2, 6, 3, 7> {});
        r[0] = shuffle (t0, t1, Mask<0, 1, 4, 5> {});
        r[1] = shuffle (t0, t1, Mask<2, 3, 6, 7> {});
        r[2] = shuffle (t2, t3, Mask<0, 1, 4, 5> {});
        r[3] = shuffle (t2, t3, Mask<2, 3, 6, 7> {});
    }

    KELVANE_KERNEL_INLINE void transpose (Lanes<8>::F (&r)[8]) noexcept
    {
        using F = Lanes<8>::F;
        constexpr Mask<0, 8, 1, 9, 4, 12, 5, 13> unpackLow {};
        constexpr Mask<2, 10, 3, 11, 6, 14, 7, 15> unpackHigh {};
        constexpr Mask<0, 1, 8, 9, 4, 5, 12, 13> pairsLow {};
        constexpr Mask<2, 3, 10, 11, 6, 7, 14, 15> pairsHigh {};
        constexpr Mask<0, 1, 2, 3, 8, 9, 10, 11> halvesLow {};
        constexpr Mask<4, 5, 6, 7, 12, 13, 14, 15> halvesHigh {};

        F t[8], u[8];

        for (int i = 0; i < 4; ++i)
        {
            t[2 * i] = shuffle (r[2 * i], r[2 * i + 1], unpackLow);
            t[2 * i + 1] = shuffle (r[2 * i], r[2 * i + 1], unpackHigh);
        }

        for (int i = 0; i < 2; ++i)
        {
            u[4 * i + 0] = shuffle (t[4 * i + 0], t[4 * i + 2], pairsLow);
            u[4 * i + 1] = shuffle (t[4 * i + 0], t[4 * i + 2], pairsHigh);
            u[4 * i + 2] = shuffle (t[4 * i + 1], t[4 * i + 3], pairsLow);
            u[4 * i + 3] = shuffle (t[4 * i + 1], t[4 * i + 3], pairsHigh);
        }

        for (int i = 0; i < 4; ++i)
        {
            r[i] = shuffle (u[i], u[i + 4], halvesLow);
            r[i + 4] = shuffle (u[i], u[i + 4], halvesHigh);
        }
    }

    KELVANE_KERNEL_INLINE void transpose (Lanes<16>::F (&r)[16]) noexcept
    {
        using F = Lanes<16>::F;
        constexpr Mask<0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29> unpackLow {};
        constexpr Mask<2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31> unpackHigh {};
        constexpr Mask<0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29> pairsLow {};
        constexpr Mask<2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31> pairsHigh {};
        constexpr Mask<0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27> quartersEven {};
        constexpr Mask<4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31> quartersOdd {};

        // Within each 128-bit quarter: 4 x 4 transposes of rows 4m..4m+3.
        // u[4m + c] then holds, in quarter q, column 4q + c of those rows.
        F t[16], u[16];

        for (int i = 0; i < 8; ++i)
        {
            t[2 * i] = shuffle (r[2 * i], r[2 * i + 1], unpackLow);
            t[2 * i + 1] = shuffle (r[2 * i], r[2 * i + 1], unpackHigh);
        }

        for (int m = 0; m < 4; ++m)
        {
            u[4 * m + 0] = shuffle (t[4 * m + 0], t[4 * m + 2], pairsLow);
            u[4 * m + 1] = shuffle (t[4 * m + 0], t[4 * m + 2], pairsHigh);
            u[4 * m + 2] = shuffle (t[4 * m + 1], t[4 * m + 3], pairsLow);
            u[4 * m + 3] = shuffle (t[4 * m + 1], t[4 * m + 3], pairsHigh);
        }

        // Then a 4 x 4 transpose of the quarters across the four row groups.
        for (int c = 0; c < 4; ++c)
        {
            const F x0 = shuffle (u[c], u[4 + c], quartersEven);
            const F x1 = shuffle (u[c], u[4 + c], quartersOdd);
            const F x2 = shuffle (u[8 + c], u[12 + c], quartersEven);
            const F x3 = shuffle (u[8 + c], u[12 + c], quartersOdd);
            r[c] = shuffle (x0, x2, quartersEven);
            r[4 + c] = shuffle (x1, x3, quartersEven);
            r[8 + c] = shuffle (x0, x2, quartersOdd);
            r[12 + c] = shuffle (x1, x3, quartersOdd);
        }
    }

    // The values of bands band..band+W-1 over the W samples of a run, one
    // vector per band (lane = sample), from rows[sample][band].
    template <int W>
    KELVANE_KERNEL_INLINE void columns (const float (*rows)[numBands], int band, typename Lanes<W>::F (&out)[W]) noexcept
    {
        for (int s = 0; s < W; ++s)
            out[s] = load<typename Lanes<W>::F> (rows[s] + band);

        transpose (out);
    }

    //==========================================================================
    // LinearRamp::tick for W bands at once.
    template <int W, typename Ramps>
    KELVANE_KERNEL_INLINE typename Lanes<W>::F tick (Ramps& ramps, int band) noexcept
    {
        using F = typename Lanes<W>::F;
        using I = typename Lanes<W>::I;

        const I remaining = load<I> (ramps.remaining + band);
        const I active = remaining > 0;
        const I left = remaining + active; // active lanes are -1
        const F current = load<F> (ramps.current + band);
        const F target = load<F> (ramps.target + band);
        const F next = left > 0 ? current + load<F> (ramps.step + band) : target;

        store (ramps.remaining + band, left);
        store (ramps.current + band, active ? next : current);
        return active ? next : target;
    }

    // One section for both channels; l and r are replaced by its output.
    template <int W, bool HighPass, typename Bank>
    KELVANE_KERNEL_INLINE void section (Bank& b, int band, typename Lanes<W>::F& l, typename Lanes<W>::F& r) noexcept
    {
        using F = typename Lanes<W>::F;
        const F g = load<F> (b.g + band);
        const F kPlusG = load<F> (b.kPlusG + band);
        const F denominator = load<F> (b.denominator + band);

        F s1 = load<F> (b.s1Left + band), s2 = load<F> (b.s2Left + band), hp;
        F lp = BandSection::step (l, g, kPlusG, denominator, s1, s2, hp);
        store (b.s1Left + band, s1);
        store (b.s2Left + band, s2);
        l = HighPass ? hp : lp;

        s1 = load<F> (b.s1Right + band);
        s2 = load<F> (b.s2Right + band);
        lp = BandSection::step (r, g, kPlusG, denominator, s1, s2, hp);
        store (b.s1Right + band, s1);
        store (b.s2Right + band, s2);
        r = HighPass ? hp : lp;
    }
}

//==============================================================================
// Runs of W samples. Per sample the bands run as vectors and leave their gained
// outputs G * y in rows[channel][sample][band]; after the run the rows are
// transposed so the sums over bands run in band order with one lane per
// sample, and the pan gains (and the ring gains) are applied there, which is
// the same product as before the move and saves transposing a second set.
// Then the output stage (the tanh, the carrier follower) runs sample by sample.
template <int W, bool Carriers>
KELVANE_KERNEL_INLINE void BandKernel::run (BandFilterEngine& e, float* left, float* right,
                                            float* carrierLeft, float* carrierRight, int numSamples) noexcept
{
    using F = typename Lanes<W>::F;
    static_assert (numBands % W == 0 && W <= 16, "the bands split into whole vectors");

    auto& rows = e.contributions;

    float inputLeft[W], inputRight[W], bankAmount[W];
    float sums[4][W];
    float envelope = e.carrierEnvelope;

    // Pan gains of each sample of the run: [left even, left odd, right even, right odd].
    float pans[4][W];

    for (int start = 0; start < numSamples; start += W)
    {
        const int count = std::min (W, numSamples - start);
        const bool levelsMoving = e.levelRamps.anyRamping();
        // Moving ring gains differ per sample and band: they get rows of their own.
        const bool ringsMoving = Carriers && e.ringRamps.anyRamping();
        const bool controlsMoving = e.anySharedRampMoving();

        for (int s = 0; s < count; ++s)
        {
            const auto c = controlsMoving ? e.beginSample<true>() : e.beginSample<false>();
            const float xl = left[start + s] * c.inputGain;
            const float xr = right[start + s] * c.inputGain;
            inputLeft[s] = xl;
            inputRight[s] = xr;
            bankAmount[s] = c.bankAmount;
            pans[0][s] = e.panLeft[0];
            pans[1][s] = e.panLeft[1];
            pans[2][s] = e.panRight[0];
            pans[3][s] = e.panRight[1];

            const float tripAmount = c.tripOn * c.tripIntensity;
            const float mix = c.slopeMix;
            const float compensation = c.levelCompensation;
            const float bank = c.bankAmount;
            const F inLeft = splat<W> (xl);
            const F inRight = splat<W> (xr);

            for (int band = 0; band < numBands; band += W)
            {
                const F level = levelsMoving ? tick<W> (e.levelRamps, band)
                                             : load<F> (e.levelRamps.target + band);

                F l = inLeft, r = inRight;
                section<W, true> (e.highPass1, band, l, r);
                section<W, false> (e.lowPass1, band, l, r);
                const F y12Left = l, y12Right = r;

                if (mix > 0.0f)
                {
                    section<W, true> (e.highPass2, band, l, r);
                    section<W, false> (e.lowPass2, band, l, r);
                    const F norm = load<F> (e.normalisation + band);
                    l = y12Left + mix * (l * norm * compensation - y12Left);
                    r = y12Right + mix * (r * norm * compensation - y12Right);
                }

                const F lfo = load<F> (e.tripLfoValues + band);
                const F gain = level * 0.5f * bank * (1.0f + tripAmount * (lfo - 1.0f));
                const F gainedLeft = gain * l;
                const F gainedRight = gain * r;

                if constexpr (Carriers)
                {
                    if (ringsMoving)
                    {
                        const F ring = tick<W> (e.ringRamps, band);
                        store (rows[2][s] + band, gainedLeft * ring);
                        store (rows[3][s] + band, gainedRight * ring);
                    }
                }

                const F energy = load<F> (e.analysisEnergy + band);
                store (e.analysisEnergy + band,
                       energy * 0.9995f + (absolute<W> (y12Left) + absolute<W> (y12Right)) * 0.5f * 0.0005f);

                store (rows[0][s] + band, gainedLeft);
                store (rows[1][s] + band, gainedRight);
            }
        }

        // Everything in here is inlined: no vector crosses a call, whose
        // convention would differ between the instruction sets.
        const F panLeft[2] = { load<F> (pans[0]), load<F> (pans[1]) };
        const F panRight[2] = { load<F> (pans[2]), load<F> (pans[3]) };
        F sumLeft = splat<W> (0.0f), sumRight = splat<W> (0.0f);
        F carrierSumLeft = splat<W> (0.0f), carrierSumRight = splat<W> (0.0f);

        for (int band = 0; band < numBands; band += W)
        {
            F gainedLeft[W], gainedRight[W];
            columns<W> (rows[0], band, gainedLeft);
            columns<W> (rows[1], band, gainedRight);

            for (int j = 0; j < W; ++j)
            {
                const int b = band + j;
                sumLeft = sumLeft + gainedLeft[j] * panLeft[b & 1];
                sumRight = sumRight + gainedRight[j] * panRight[b & 1];

                if constexpr (Carriers)
                {
                    if (! ringsMoving)
                    {
                        const F ring = splat<W> (e.ringRamps.target[b]);
                        carrierSumLeft = carrierSumLeft + gainedLeft[j] * ring;
                        carrierSumRight = carrierSumRight + gainedRight[j] * ring;
                    }
                }
            }

            if constexpr (Carriers)
            {
                if (ringsMoving)
                {
                    F ringLeft[W], ringRight[W];
                    columns<W> (rows[2], band, ringLeft);
                    columns<W> (rows[3], band, ringRight);

                    for (int j = 0; j < W; ++j)
                    {
                        carrierSumLeft = carrierSumLeft + ringLeft[j];
                        carrierSumRight = carrierSumRight + ringRight[j];
                    }
                }
            }
        }

        if constexpr (Carriers)
        {
            store (sums[2], carrierSumLeft);
            store (sums[3], carrierSumRight);
        }

        store (sums[0], sumLeft);
        store (sums[1], sumRight);

        for (int s = 0; s < count; ++s)
        {
            const int n = start + s;
            const float dry = 1.0f - bankAmount[s];
            left[n] = std::tanh (dry * inputLeft[s] + 1.8f * sums[0][s]);
            right[n] = std::tanh (dry * inputRight[s] + 1.8f * sums[1][s]);

            if constexpr (Carriers)
            {
                // Carriers levelled by a fast-attack, slow-release power follower.
                const float cl = sums[2][s], cr = sums[3][s];
                const float power = (cl * cl + cr * cr) * 0.5f;
                const float coefficient = power > envelope ? e.carrierAttack : e.carrierRelease;
                envelope = (1.0f - coefficient) * power + coefficient * envelope;
                const float drive = std::clamp (0.7f / std::sqrt (std::max (envelope, 1.0e-6f)), 1.0f, 10.0f);
                const float offset = e.carrierOffset.tick();
                carrierLeft[n] = 1.4142135f * std::tanh (drive * cl) + offset;
                carrierRight[n] = 1.4142135f * std::tanh (drive * cr) + offset;
            }
        }
    }

    e.carrierEnvelope = envelope;
}

//==============================================================================
namespace bandkernel
{
    void processPortable (BandFilterEngine& e, float* left, float* right,
                          float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept
    {
        if (carriers)
            BandKernel::run<4, true> (e, left, right, carrierLeft, carrierRight, numSamples);
        else
            BandKernel::run<4, false> (e, left, right, nullptr, nullptr, numSamples);
    }

   #if KELVANE_BAND_KERNEL_X86
    __attribute__((target ("avx2")))
    void processAvx2 (BandFilterEngine& e, float* left, float* right,
                      float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept
    {
        if (carriers)
            BandKernel::run<8, true> (e, left, right, carrierLeft, carrierRight, numSamples);
        else
            BandKernel::run<8, false> (e, left, right, nullptr, nullptr, numSamples);
    }

    __attribute__((target ("avx512f")))
    void processAvx512 (BandFilterEngine& e, float* left, float* right,
                        float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept
    {
        if (carriers)
            BandKernel::run<16, true> (e, left, right, carrierLeft, carrierRight, numSamples);
        else
            BandKernel::run<16, false> (e, left, right, nullptr, nullptr, numSamples);
    }
   #endif
}
