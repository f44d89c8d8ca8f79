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
#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvane
{
#define KELVANE_KERNEL_INLINE inline __attribute__((always_inline))

namespace
{
    constexpr int numBands = BandFilterEngine::numBands;

    using fastmath::Lanes;
    using fastmath::splat;
    using fastmath::absolute;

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
}

//==============================================================================
// LinearRamp::tick for W bands. Takes the engine's RampBank as a template
// argument, which the kernel's own helpers may not name.
template <int W>
struct RampLanes
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;

    I remaining;
    F current, target, step;

    template <typename Bank>
    KELVANE_KERNEL_INLINE void load (const Bank& b, int band) noexcept
    {
        remaining = kelvane::load<I> (b.remaining + band);
        current = kelvane::load<F> (b.current + band);
        target = kelvane::load<F> (b.target + band);
        step = kelvane::load<F> (b.step + band);
    }

    template <typename Bank>
    KELVANE_KERNEL_INLINE void save (Bank& b, int band) const noexcept
    {
        kelvane::store (b.remaining + band, remaining);
        kelvane::store (b.current + band, current);
    }

    KELVANE_KERNEL_INLINE F tick() noexcept
    {
        const I active = remaining > 0;
        remaining = remaining + active; // active lanes are -1
        const F next = remaining > 0 ? current + step : target;
        current = active ? next : current;
        return active ? next : target;
    }
};

//==============================================================================
// How many groups of bands go through the samples side by side: enough to
// keep the arithmetic units busy, few enough that the states stay in
// registers (measured). 48 bands split into whole passes at every width.
template <int W, bool Steep, bool LevelsMoving>
constexpr int groupsPerPass() noexcept
{
    constexpr int g = 3;
    static_assert (BandFilterEngine::numBands % (g * W) == 0, "the bands split into whole passes");
    return g;
}

//==============================================================================
// What every band group takes from the run's control pass.
template <int W>
struct RunInputs
{
    const float* inputLeft;
    const float* inputRight;
    const float* bankAmount;
    const float* tripAmount;
    const float* slopeMix;
    const float* compensation;
    const float (*lfoCopies)[BandFilterEngine::numBands];
    const int* lfoCopy;
    int count;
};

// G groups of W bands through every sample of the run, their states held in
// local variables across the run: each sample's recurrences of one group
// wait on the last sample's, so several groups side by side keep the
// arithmetic units busy. The second sections only exist when some sample of
// the run takes the steep path; moving levels come from the run's rows of
// levels, settled ones are the targets.
template <int W, int G, bool Carriers, bool Steep, bool LevelsMoving, bool Trip>
KELVANE_KERNEL_INLINE void BandKernel::bandGroups (BandFilterEngine& e, int firstBand, const RunInputs<W>& in, bool ringsMoving) noexcept
{
    using F = typename Lanes<W>::F;

    // One section's coefficients and the states of both channels.
    struct Section
    {
        F g, kPlusG, denominator, s1Left, s2Left, s1Right, s2Right;

        KELVANE_KERNEL_INLINE void load (const BandFilterEngine::SectionBank& b, int band) noexcept
        {
            g = kelvane::load<F> (b.g + band);
            kPlusG = kelvane::load<F> (b.kPlusG + band);
            denominator = kelvane::load<F> (b.denominator + band);
            s1Left = kelvane::load<F> (b.s1Left + band);
            s2Left = kelvane::load<F> (b.s2Left + band);
            s1Right = kelvane::load<F> (b.s1Right + band);
            s2Right = kelvane::load<F> (b.s2Right + band);
        }

        KELVANE_KERNEL_INLINE void save (BandFilterEngine::SectionBank& b, int band) const noexcept
        {
            kelvane::store (b.s1Left + band, s1Left);
            kelvane::store (b.s2Left + band, s2Left);
            kelvane::store (b.s1Right + band, s1Right);
            kelvane::store (b.s2Right + band, s2Right);
        }

        // Both channels through the section, taking its high-pass or its low-pass output.
        KELVANE_KERNEL_INLINE void highPass (F& l, F& r) noexcept
        {
            F hp;
            BandSection::step (l, g, kPlusG, denominator, s1Left, s2Left, hp);
            l = hp;
            BandSection::step (r, g, kPlusG, denominator, s1Right, s2Right, hp);
            r = hp;
        }

        KELVANE_KERNEL_INLINE void lowPass (F& l, F& r) noexcept
        {
            F hp;
            l = BandSection::step (l, g, kPlusG, denominator, s1Left, s2Left, hp);
            r = BandSection::step (r, g, kPlusG, denominator, s1Right, s2Right, hp);
        }
    };

    auto& rows = e.contributions;

    Section hp1[G], lp1[G], hp2[G], lp2[G];
    RampLanes<W> ring[G];
    F level[G], norm[G], energy[G];

    for (int g = 0; g < G; ++g)
    {
        const int band = firstBand + g * W;
        hp1[g].load (e.highPass1, band);
        lp1[g].load (e.lowPass1, band);

        if constexpr (Steep)
        {
            hp2[g].load (e.highPass2, band);
            lp2[g].load (e.lowPass2, band);
            norm[g] = load<F> (e.normalisation + band);
        }

        if constexpr (! LevelsMoving)
            level[g] = load<F> (e.levelRamps.target + band);

        if (Carriers && ringsMoving)
            ring[g].load (e.ringRamps, band);

        energy[g] = load<F> (e.analysisEnergy + band);
    }

    for (int s = 0; s < in.count; ++s)
    {
        const F inLeft = splat<W> (in.inputLeft[s]), inRight = splat<W> (in.inputRight[s]);
        const float bank = in.bankAmount[s];

        for (int g = 0; g < G; ++g)
        {
            const int band = firstBand + g * W;
            const F bandLevel = LevelsMoving ? load<F> (e.levelRows[s] + band) : level[g];

            F l = inLeft, r = inRight;
            hp1[g].highPass (l, r);
            lp1[g].lowPass (l, r);
            const F y12Left = l, y12Right = r;

            if constexpr (Steep)
            {
                const float mix = in.slopeMix[s];

                if (mix > 0.0f)
                {
                    hp2[g].highPass (l, r);
                    lp2[g].lowPass (l, r);
                    const float lc = in.compensation[s];
                    l = y12Left + mix * (l * norm[g] * lc - y12Left);
                    r = y12Right + mix * (r * norm[g] * lc - y12Right);
                }
            }

            // Without the trip the modulation factor is exactly 1: 1 + 0 * (lfo - 1).
            F gain = bandLevel * 0.5f * bank;

            if constexpr (Trip)
            {
                const F lfo = load<F> (in.lfoCopies[in.lfoCopy[s]] + band);
                gain = gain * (1.0f + in.tripAmount[s] * (lfo - 1.0f));
            }

            const F gainedLeft = gain * l;
            const F gainedRight = gain * r;

            if constexpr (Carriers)
            {
                if (ringsMoving)
                {
                    const F ringGain = ring[g].tick();
                    store (rows[2][s] + band, gainedLeft * ringGain);
                    store (rows[3][s] + band, gainedRight * ringGain);
                }
            }

            energy[g] = energy[g] * 0.9995f + (absolute<W> (y12Left) + absolute<W> (y12Right)) * 0.5f * 0.0005f;

            store (rows[0][s] + band, gainedLeft);
            store (rows[1][s] + band, gainedRight);
        }
    }

    for (int g = 0; g < G; ++g)
    {
        const int band = firstBand + g * W;
        hp1[g].save (e.highPass1, band);
        lp1[g].save (e.lowPass1, band);

        if constexpr (Steep)
        {
            hp2[g].save (e.highPass2, band);
            lp2[g].save (e.lowPass2, band);
        }

        if (Carriers && ringsMoving)
            ring[g].save (e.ringRamps, band);

        store (e.analysisEnergy + band, energy[g]);
    }
}

// Every band, in passes of G groups.
template <int W, bool Carriers, bool Steep, bool LevelsMoving, bool Trip>
KELVANE_KERNEL_INLINE void BandKernel::allBands (BandFilterEngine& e, const RunInputs<W>& in, bool ringsMoving) noexcept
{
    constexpr int G = groupsPerPass<W, Steep, LevelsMoving>();

    for (int band = 0; band < numBands; band += G * W)
        bandGroups<W, G, Carriers, Steep, LevelsMoving, Trip> (e, band, in, ringsMoving);
}

//==============================================================================
// Runs of W samples. First the shared controls of each sample of the run (the
// ramps, the trip phase and modulation, the pans), then each group of W bands
// takes all the samples of the run with its states held in registers, leaving
// the gained outputs G * y in rows[channel][sample][band]. After the run the
// rows are transposed so the sums over bands run in band order with one lane
// per sample, and the pan gains (and the ring gains) are applied there, which
// is the same product as before the move and saves transposing a second set.
// Then the output stage (the tanh, the carrier follower) runs over the run.
template <int W, bool Carriers>
KELVANE_KERNEL_INLINE void BandKernel::run (BandFilterEngine& e, float* left, float* right,
                                            float* carrierLeft, float* carrierRight, int numSamples) noexcept
{
    using F = typename Lanes<W>::F;
    static_assert (numBands % W == 0 && W <= 16, "the bands split into whole vectors");

    auto& rows = e.contributions;

    // Per sample of the run. The unused lanes of a short run stay zero.
    alignas (64) float inputLeft[W] {}, inputRight[W] {}, bankAmount[W] {}, tripAmount[W] {};
    alignas (64) float slopeMix[W] {}, compensation[W] {}, sums[4][W] {}, drive[4][W] {}, offsets[W] {};
    float envelope = e.carrierEnvelope;

    // Pan gains of each sample of the run: [left even, left odd, right even, right odd].
    alignas (64) float pans[4][W] {};

    // The trip LFO values in force at each sample: they change at most every
    // 4 host-rate samples, so a run needs a few copies at most.
    alignas (64) float lfoCopies[W / 4 + 2][numBands];
    int lfoCopy[W];

    for (int start = 0; start < numSamples; start += W)
    {
        const int count = std::min (W, numSamples - start);
        const int64_t runTime = e.deferredClock + start;
        int64_t nextChange = e.deferred.nextTime();
        const bool changesDue = nextChange < runTime + count;
        const bool levelsMoving = changesDue || e.levelRamps.anyRamping();
        // Moving ring gains differ per sample and band: they get rows of their own.
        const bool ringsMoving = Carriers && e.ringRamps.anyRamping();
        bool controlsMoving = e.anySharedRampMoving();
        bool anySteep = false, anyTrip = false;

        int copies = 0;
        auto lfoSeen = e.lfoUpdates;
        std::copy (e.tripLfoValues, e.tripLfoValues + numBands, lfoCopies[0]);

        // Moving levels tick here, in the control pass, into a row per
        // sample: a deferred change reaches them at its own sample. The ramps
        // stay in registers except while a change reads and sets them.
        RampLanes<W> levels[numBands / W];

        for (int g = 0; g < numBands / W; ++g)
            levels[g].load (e.levelRamps, g * W);

        for (int s = 0; s < count; ++s)
        {
            if (nextChange <= runTime + s)
            {
                for (int g = 0; g < numBands / W; ++g)
                    levels[g].save (e.levelRamps, g * W);

                e.applyDeferredChangesDue (runTime + s, e.callPosition + start + s);
                nextChange = e.deferred.nextTime();
                controlsMoving = controlsMoving || e.anySharedRampMoving();

                for (int g = 0; g < numBands / W; ++g)
                    levels[g].load (e.levelRamps, g * W);
            }

            const auto c = controlsMoving ? e.beginSample<true>() : e.beginSample<false>();

            if (levelsMoving)
                for (int g = 0; g < numBands / W; ++g)
                    store (e.levelRows[s] + g * W, levels[g].tick());

            if (e.lfoUpdates != lfoSeen)
            {
                lfoSeen = e.lfoUpdates;
                std::copy (e.tripLfoValues, e.tripLfoValues + numBands, lfoCopies[++copies]);
            }

            lfoCopy[s] = copies;
            inputLeft[s] = left[start + s] * c.inputGain;
            inputRight[s] = right[start + s] * c.inputGain;
            bankAmount[s] = c.bankAmount;
            tripAmount[s] = c.tripOn * c.tripIntensity;
            slopeMix[s] = c.slopeMix;
            compensation[s] = c.levelCompensation;
            anySteep |= c.slopeMix > 0.0f;
            anyTrip |= tripAmount[s] != 0.0f;
            pans[0][s] = e.panLeft[0];
            pans[1][s] = e.panLeft[1];
            pans[2][s] = e.panRight[0];
            pans[3][s] = e.panRight[1];
        }

        if (levelsMoving)
            for (int g = 0; g < numBands / W; ++g)
                levels[g].save (e.levelRamps, g * W);

        // Each variant keeps only the registers it needs.
        const RunInputs<W> inputs { inputLeft, inputRight, bankAmount, tripAmount, slopeMix, compensation, lfoCopies, lfoCopy, count };

        switch ((anySteep ? 4 : 0) + (levelsMoving ? 2 : 0) + (anyTrip ? 1 : 0))
        {
            case 0:  allBands<W, Carriers, false, false, false> (e, inputs, ringsMoving); break;
            case 1:  allBands<W, Carriers, false, false, true> (e, inputs, ringsMoving); break;
            case 2:  allBands<W, Carriers, false, true, false> (e, inputs, ringsMoving); break;
            case 3:  allBands<W, Carriers, false, true, true> (e, inputs, ringsMoving); break;
            case 4:  allBands<W, Carriers, true, false, false> (e, inputs, ringsMoving); break;
            case 5:  allBands<W, Carriers, true, false, true> (e, inputs, ringsMoving); break;
            case 6:  allBands<W, Carriers, true, true, false> (e, inputs, ringsMoving); break;
            default: allBands<W, Carriers, true, true, true> (e, inputs, ringsMoving); break;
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

        // The output: tanh of the dry part and the bank, one lane per sample.
        const F dry = 1.0f - load<F> (bankAmount);
        store (sums[0], fastmath::tanh<W> (dry * load<F> (inputLeft) + 1.8f * sumLeft));
        store (sums[1], fastmath::tanh<W> (dry * load<F> (inputRight) + 1.8f * sumRight));
        std::copy (sums[0], sums[0] + count, left + start);
        std::copy (sums[1], sums[1] + count, right + start);

        if constexpr (Carriers)
        {
            // Carriers levelled by a fast-attack, slow-release power follower,
            // which runs sample by sample; the tanh then takes the run at once.
            store (sums[2], carrierSumLeft);
            store (sums[3], carrierSumRight);

            for (int s = 0; s < count; ++s)
            {
                const float cl = sums[2][s], cr = sums[3][s];
                const float power = (cl * cl + cr * cr) * 0.5f;
                const float coefficient = power > envelope ? e.carrierAttack : e.carrierRelease;
                envelope = (1.0f - coefficient) * power + coefficient * envelope;
                const float a = std::clamp (0.7f / std::sqrt (std::max (envelope, 1.0e-6f)), 1.0f, 10.0f);
                drive[0][s] = a * cl;
                drive[1][s] = a * cr;
                offsets[s] = e.carrierOffset.tick();
            }

            const F offset = load<F> (offsets);
            store (drive[2], 1.4142135f * fastmath::tanh<W> (load<F> (drive[0])) + offset);
            store (drive[3], 1.4142135f * fastmath::tanh<W> (load<F> (drive[1])) + offset);
            std::copy (drive[2], drive[2] + count, carrierLeft + start);
            std::copy (drive[3], drive[3] + count, carrierRight + start);
        }
    }

    e.carrierEnvelope = envelope;
}

//==============================================================================
// The level compensation's sums: for every bin the level-weighted sum of the
// bands' responses, band by band in band order (so each bin's sum is the one
// taken bin by bin), the bins running as vectors; then the powers over the
// bins in order.
KELVANE_KERNEL_INLINE void BandKernel::compensationSums (const BandFilterEngine& e, double& plainPower, double& steepPower) noexcept
{
    constexpr int numBins = BandFilterEngine::numCompensationBins;
    alignas (64) double plainRe[numBins] {}, plainIm[numBins] {}, steepRe[numBins] {}, steepIm[numBins] {};

    for (int b = 0; b < numBands; ++b)
    {
        const auto level = (double) e.levelRamps.target[b];
        const auto& plain = e.plainResponse;
        const auto& steep = e.steepResponse;

        for (int i = 0; i < numBins; ++i)
        {
            plainRe[i] += level * plain.re[b][i];
            plainIm[i] += level * plain.im[b][i];
            steepRe[i] += level * steep.re[b][i];
            steepIm[i] += level * steep.im[b][i];
        }
    }

    plainPower = 0.0;
    steepPower = 0.0;

    for (int i = 0; i < numBins; ++i)
    {
        plainPower += plainRe[i] * plainRe[i] + plainIm[i] * plainIm[i];
        steepPower += steepRe[i] * steepRe[i] + steepIm[i] * steepIm[i];
    }
}

//==============================================================================
namespace bandkernel
{
    void compensationSumsPortable (const BandFilterEngine& e, double& plainPower, double& steepPower) noexcept
    {
        BandKernel::compensationSums (e, plainPower, steepPower);
    }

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

    __attribute__((target ("avx2")))
    void compensationSumsAvx2 (const BandFilterEngine& e, double& plainPower, double& steepPower) noexcept
    {
        BandKernel::compensationSums (e, plainPower, steepPower);
    }

    __attribute__((target ("avx512f")))
    void compensationSumsAvx512 (const BandFilterEngine& e, double& plainPower, double& steepPower) noexcept
    {
        BandKernel::compensationSums (e, plainPower, steepPower);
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
}
