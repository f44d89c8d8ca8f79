/*
 * Tests BandFilterEngine, a 48-band stereo filter bank, through its public setters and process(),
 * and reads its internal state through probe() from BandFilterEngineProbe. Each test builds its
 * own engine, mostly through makeEngine, so no state passes from one test to the next. Input comes
 * from seeded noise fed in blocks by run(), so every ramp, glide and snapshot count the tests
 * expect is an exact, repeatable number of samples. Expected values are either closed-form numbers
 * (grid frequencies, Q values, ramp lengths with the same float rounding) or come from separate
 * reference models: bilinearSection for filter gain and LinearRamp for level ramps.
 */
#include "processor/engine/BandFilterEngine.h"
#include "BandFilterEngineProbe.h"
#include "processor/engine/DenormalGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

using namespace kelvane;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Band count comes from the engine, but the note arrays, index 47 and the 48-bit mask below
    // all assume it is 48.
    constexpr int bands = BandFilterEngine::numBands;

    // Returns an engine already prepared. The factor is the oversampling factor, and the display
    // interval tested below scales with it.
    std::unique_ptr<BandFilterEngine> makeEngine (double rate = 44100.0, int factor = 1)
    {
        auto e = std::make_unique<BandFilterEngine>();
        e->prepare (rate, factor);
        return e;
    }

    struct Buffers
    {
        std::vector<float> left, right;
    };

    // One seeded Mersenne Twister fills both channels, drawing left and right in turn, so a given
    // n and seed always give the same samples. Amplitude is the standard deviation of the normal
    // distribution, not a peak.
    Buffers noise (int n, float amplitude = 0.3f, uint32_t seed = 1)
    {
        std::mt19937 rng (seed);
        std::normal_distribution<float> d (0.0f, amplitude);
        Buffers b { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };

        for (int i = 0; i < n; ++i)
        {
            b.left[(size_t) i] = d (rng);
            b.right[(size_t) i] = d (rng);
        }

        return b;
    }

    // Processes n samples of noise in blocks of at most blockSize.
    void run (BandFilterEngine& e, int n, int blockSize = 256, uint32_t seed = 1)
    {
        // No carrier buffers are passed, so no ring-carrier output is asked for.
        auto b = noise (n, 0.3f, seed);

        // The last block is cut to what remains. For example, n = 600 with blockSize 256 runs 256,
        // 256 and 88.
        for (int done = 0; done < n; done += blockSize)
            e.process (b.left.data() + done, b.right.data() + done, nullptr, nullptr, std::min (blockSize, n - done));
    }

    // Digital response of an analogue second-order section through the
    // bilinear transform (prewarped at its cutoff), evaluated at f.
    std::complex<double> bilinearSection (bool highPass, double cutoff, double q, double f, double rate)
    {
        // k = 2·rate is the bilinear constant. wa is prewarped so the digital cutoff lands exactly
        // on cutoff: at f = cutoff, s becomes j·wa, the denominator reduces to j·wa²/q, and both
        // the low- and high-pass magnitudes there equal q.
        const double k = 2.0 * rate;
        const double wa = k * std::tan (pi * cutoff / rate);
        // e^(−jω) for ω = 2πf/rate, on the unit circle.
        const std::complex<double> zInv = std::polar (1.0, -2.0 * pi * f / rate);
        const std::complex<double> s = k * (1.0 - zInv) / (1.0 + zInv);
        const std::complex<double> denominator = s * s + s * (wa / q) + wa * wa;
        return (highPass ? s * s : std::complex<double> (wa * wa)) / denominator;
    }
}

//==============================================================================
struct GridCase
{
    // Band index, semitone shift and MIDI-grid flag in; the expected centre and edges in hertz
    // out.
    int band;
    int shift;
    bool midi;
    double centre, low, high;
};

// Google Test calls this to name a failing parameter set in its messages.
void PrintTo (const GridCase& c, std::ostream* os)
{
    *os << "band " << c.band << " shift " << c.shift << (c.midi ? " MIDI grid" : "");
}

class BandFilterEngineGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P (BandFilterEngineGrid, CentreAndEdges)
{
    const auto c = GetParam();
    auto e = makeEngine();
    e->setShift (c.shift);
    e->setMidiGrid (c.midi);

    // A 0.01 Hz tolerance absorbs the two-decimal rounding of the expected values.
    EXPECT_NEAR (probe (*e).bandCentre (c.band), c.centre, 0.01);
    EXPECT_NEAR (probe (*e).bandLowEdge (c.band), c.low, 0.01);
    EXPECT_NEAR (probe (*e).bandHighEdge (c.band), c.high, 0.01);

    // The band's sections sit on its edges.
    EXPECT_EQ (probe (*e).sectionCutoff (c.band, BandFilterEngine::Section::firstHighPass), probe (*e).bandLowEdge (c.band));
    // Exact equality: each pair of sections takes the edge value unchanged, with no rounding of
    // its own.
    EXPECT_EQ (probe (*e).sectionCutoff (c.band, BandFilterEngine::Section::secondHighPass), probe (*e).bandLowEdge (c.band));
    EXPECT_EQ (probe (*e).sectionCutoff (c.band, BandFilterEngine::Section::firstLowPass), probe (*e).bandHighEdge (c.band));
    EXPECT_EQ (probe (*e).sectionCutoff (c.band, BandFilterEngine::Section::secondLowPass), probe (*e).bandHighEdge (c.band));
}

// On the default grid, band k is centred on 55·1.125^k and its edges sit a factor √1.125 ≈
// 1.0606601 on either side: 55/1.0606601 = 51.85 and 55·1.125^47 = 13948.62. A shift of ±1 moves
// band 0 by a semitone, 55·2^(±1/12) ≈ 58.27 or 51.91. The MIDI grid runs from 27.5 Hz at band 0
// to 7040 Hz at band 47.
INSTANTIATE_TEST_SUITE_P (Bands, BandFilterEngineGrid, ::testing::Values (
    GridCase { 0, 0, false, 55.0, 51.85, 58.34 },
    GridCase { 47, 0, false, 13948.62, 13150.89, 14794.75 },
    GridCase { 0, -1, false, 51.91, 51.91 / 1.0606601, 51.91 * 1.0606601 },
    GridCase { 0, 1, false, 58.27, 58.27 / 1.0606601, 58.27 * 1.0606601 },
    GridCase { 0, 0, true, 27.5, 27.5 / 1.0606601, 27.5 * 1.0606601 },
    GridCase { 47, 0, true, 7040.0, 7040.0 / 1.0606601, 7040.0 * 1.0606601 },
    GridCase { 47, 1, true, 7040.0, 7040.0 / 1.0606601, 7040.0 * 1.0606601 })); // the MIDI grid ignores the shift

TEST (BandFilterEngineGridEdges, NeighbouringBandsShareTheirEdgeOnTheDefaultGrid)
{
    auto e = makeEngine();

    // The high edge of band i and the low edge of band i+1 are the same value in exact arithmetic
    // (centre·√1.125 = next centre/√1.125). They are computed apart in float, hence the relative
    // tolerance of 2e-6.
    for (int i = 0; i + 1 < bands; ++i)
        EXPECT_NEAR (probe (*e).bandHighEdge (i), probe (*e).bandLowEdge (i + 1), 2e-6 * probe (*e).bandLowEdge (i + 1)) << "band " << i;
}

TEST (BandFilterEngineGridEdges, FreeFunctionsGiveTheGridsAndHandleOutOfRangeBands)
{
    EXPECT_NEAR (shiftedBandFrequency (0, 0), 55.0, 1e-4);
    EXPECT_NEAR (shiftedBandFrequency (0, -1), 51.91, 0.01);
    EXPECT_NEAR (shiftedBandFrequency (47, 0), 13948.62, 0.01);
    // Shifts beyond ±1 clamp to ±1, and band indices outside 0..47 give 0. bandIndexToFrequency
    // below instead clamps the index to the ends of the grid.
    EXPECT_EQ (shiftedBandFrequency (0, 5), shiftedBandFrequency (0, 1));
    EXPECT_EQ (shiftedBandFrequency (0, -9), shiftedBandFrequency (0, -1));
    EXPECT_EQ (shiftedBandFrequency (-1, 0), 0.0f);
    EXPECT_EQ (shiftedBandFrequency (48, 0), 0.0f);

    // 27.5 Hz and 7040 Hz are notes 21 and 117, so each of the 47 steps spans 96/47 semitones.
    EXPECT_FLOAT_EQ (bandIndexToFrequency (0), 27.5f);
    EXPECT_FLOAT_EQ (bandIndexToFrequency (47), 7040.0f);
    EXPECT_EQ (bandIndexToFrequency (-3), bandIndexToFrequency (0));
    EXPECT_EQ (bandIndexToFrequency (70), bandIndexToFrequency (47));
    // Notes 21..117 spread evenly: band 47/2 sits half way, on note 69 (440 Hz).
    EXPECT_NEAR (std::sqrt ((double) bandIndexToFrequency (23) * bandIndexToFrequency (24)), 440.0, 0.01);
}

TEST (BandFilterEngineGridEdges, NoteFrequencyIsUsedAsItIs)
{
    auto e = makeEngine();
    // A zero entry means no note for that band. Only bands 5 and 6 are retuned, and the false flag
    // keeps this outside MIDI mode.
    float notes[48] = {};
    notes[5] = 100.0f;
    notes[6] = 30000.0f;
    e->setNoteTuning (notes, false);

    // Centres take the note frequency unclamped, even above 20 kHz. Only the edges are held in
    // range, so both edges of band 6 collapse onto 20 kHz.
    EXPECT_EQ (probe (*e).bandCentre (5), 100.0f);
    EXPECT_EQ (probe (*e).bandCentre (6), 30000.0f);
    EXPECT_EQ (probe (*e).bandLowEdge (6), 20000.0f);  // the edges stay in 20 Hz .. 20 kHz
    EXPECT_EQ (probe (*e).bandHighEdge (6), 20000.0f);
    EXPECT_NEAR (probe (*e).bandCentre (4), 55.0 * std::pow (1.125, 4), 1e-3); // the others stay on the grid
}

//==============================================================================
struct WarpCase
{
    // Sample rate, and the highest frequency the engine should let any warp or cutoff reach at
    // that rate.
    double rate;
    float limit;
};

void PrintTo (const WarpCase& c, std::ostream* os) { *os << c.rate << " Hz"; }

class BandFilterEngineWarp : public ::testing::TestWithParam<WarpCase> {};

TEST_P (BandFilterEngineWarp, WarpedValuesAndCutoffsStopAtTheLimit)
{
    const auto c = GetParam();
    auto e = makeEngine (c.rate);
    float notes[48] = {};
    notes[10] = 30000.0f; // far above any limit
    notes[11] = 0.25f;    // below 1 Hz
    e->setNoteTuning (notes, false);

    // Prewarp tan(π·f/rate), computed in float with a float π so the engine's value can be
    // compared within EXPECT_FLOAT_EQ's four ulps.
    const float atLimit = std::tan (3.14159265f * c.limit / (float) c.rate);
    EXPECT_FLOAT_EQ (probe (*e).warpedCentre (10), atLimit);
    // 0.25 Hz is raised to 1 Hz before warping.
    EXPECT_FLOAT_EQ (probe (*e).warpedCentre (11), std::tan (3.14159265f * 1.0f / (float) c.rate));
    // Band 47's high edge is 14794.75 Hz on the default grid. That is under 22 kHz but over the
    // 11024 and 7999 limits, so the min picks the edge or the limit depending on the rate.
    EXPECT_FLOAT_EQ (probe (*e).warpedHigh (47), std::tan (3.14159265f * std::min (c.limit, probe (*e).bandHighEdge (47)) / (float) c.rate));
    // Band 10's edges are first held at 20 kHz, then the cutoffs are held at the limit: 20000 at
    // 44100 Hz, 7999 at 16000 Hz.
    EXPECT_EQ (probe (*e).sectionCutoff (10, BandFilterEngine::Section::firstLowPass), std::min (c.limit, 20000.0f));
    EXPECT_LE (probe (*e).sectionCutoff (47, BandFilterEngine::Section::secondLowPass), c.limit);
}

// The limits fit one hertz under Nyquist, capped at 22 kHz: 22050 gives 11024 and 16000 gives
// 7999, while 44100 and 705600 both stop at 22000.
INSTANTIATE_TEST_SUITE_P (Rates, BandFilterEngineWarp, ::testing::Values (
    WarpCase { 44100.0, 22000.0f },
    WarpCase { 22050.0, 11024.0f },
    WarpCase { 16000.0, 7999.0f },
    WarpCase { 705600.0, 22000.0f }));

//==============================================================================
struct QCase
{
    // Resonance in 0..1, with the expected Q of the first and second section pairs.
    float resonance;
    float q1, q2;
};

void PrintTo (const QCase& c, std::ostream* os) { *os << "resonance " << c.resonance; }

class BandFilterEngineQ : public ::testing::TestWithParam<QCase> {};

TEST_P (BandFilterEngineQ, ResonanceSetsTheSectionQs)
{
    const auto c = GetParam();
    BandFilterEngine e;
    e.setResonance (c.resonance);
    e.prepare (48000.0, 1); // the smoothed value starts at the target

    using S = BandFilterEngine::Section;

    // Q depends on resonance alone, not on the band, so three bands spread over the bank are
    // enough.
    for (int band : { 0, 21, 47 })
    {
        EXPECT_NEAR (probe (e).sectionQ (band, S::firstHighPass), c.q1, 1e-6 * c.q1);
        EXPECT_NEAR (probe (e).sectionQ (band, S::firstLowPass), c.q1, 1e-6 * c.q1);
        EXPECT_NEAR (probe (e).sectionQ (band, S::secondHighPass), c.q2, 1e-6 * c.q2);
        EXPECT_NEAR (probe (e).sectionQ (band, S::secondLowPass), c.q2, 1e-6 * c.q2);
    }
}

// Q = 0.8148·10^(2r−1) for the first pair and 0.8064·10^(2r−1) for the second. r = 0.5 gives ×1, r
// = 1 gives ×10, r = 0 gives ×0.1, and r = 0.725 gives 10^0.45 ≈ 2.818, so 0.8148·2.818 ≈ 2.296.
INSTANTIATE_TEST_SUITE_P (Resonances, BandFilterEngineQ, ::testing::Values (
    QCase { 0.5f, 0.8148f, 0.80639994f },
    QCase { 1.0f, 8.148f, 8.0639994f },
    QCase { 0.0f, 0.08148f, 0.080639994f },
    QCase { 0.725f, 2.2964184f, 2.2727439f })); // the processor's default resonance

TEST (BandFilterEngineResonance, GlidesOncePerChunkAndSettlesOnTheTarget)
{
    auto e = makeEngine();
    // With no setResonance before prepare, the smoothed value starts at 0.45. A new target does
    // not move it until process runs.
    ASSERT_EQ (probe (*e).resonanceSmoothed(), 0.45f);
    e->setResonance (1.0f);
    EXPECT_EQ (probe (*e).resonanceSmoothed(), 0.45f);

    run (*e, 64);
    // One-pole glide with a 20 ms time constant, applied once for the whole 64-sample chunk.
    // exp(−64/882) ≈ 0.930, so 0.45 moves to about 1 − 0.55·0.930 ≈ 0.4885.
    const double expected = 1.0 + (0.45 - 1.0) * std::exp (-64.0 / (44100.0 * 0.02));
    EXPECT_NEAR (probe (*e).resonanceSmoothed(), expected, 1e-6);
    // The section Qs follow the smoothed resonance, not its target.
    EXPECT_NEAR (probe (*e).sectionQ (3, BandFilterEngine::Section::firstHighPass),
                 std::pow (10.0, 2.0 * probe (*e).resonanceSmoothed() - 1.0) * 0.8148, 1e-5);

    // A short block is a short chunk: it glides by its own length.
    const float before = probe (*e).resonanceSmoothed();
    run (*e, 10);
    EXPECT_NEAR (probe (*e).resonanceSmoothed(), 1.0 + (before - 1.0) * std::exp (-10.0 / (44100.0 * 0.02)), 1e-6);

    // A quarter second is 11025 samples, about 12.5 time constants, leaving a gap near 2e-6. That
    // is far above one float ulp at 1.0, so exact equality here needs the glide to land on the
    // target exactly.
    run (*e, 44100 / 4);
    EXPECT_EQ (probe (*e).resonanceSmoothed(), 1.0f);
}

TEST (BandFilterEngineResonance, PeakNormalisationBringsTheSecondSectionsToUnityAtTheCentre)
{
    for (float resonance : { 0.0f, 0.5f, 1.0f })
    {
        for (double rate : { 44100.0, 96000.0 })
        {
            BandFilterEngine e;
            e.setResonance (resonance);
            e.prepare (rate, 1);
            // Only the second section pair is modelled. The peak normalisation is checked as the
            // factor that brings its combined gain at the band centre to exactly 1.
            const double q2 = std::pow (10.0, 2.0 * resonance - 1.0) * 0.8064;

            for (int band : { 0, 9, 30, 47 })
            {
                const double fc = probe (e).bandCentre (band);
                // Reference gain from the analogue prototype through bilinearSection, computed
                // apart from the engine's own coefficients.
                const double gain = std::abs (bilinearSection (true, probe (e).bandLowEdge (band), q2, fc, rate))
                                  * std::abs (bilinearSection (false, probe (e).bandHighEdge (band), q2, fc, rate));
                EXPECT_NEAR (probe (e).peakNormalisation (band) * gain, 1.0, 2e-5)
                    << "resonance " << resonance << " rate " << rate << " band " << band;
            }
        }
    }
}

//==============================================================================
TEST (BandFilterEnginePhaseOrder, IsTheFixedShuffleOfAllBands)
{
    // The shuffle as the product defines it: an LCG driving a Fisher-Yates pass.
    std::vector<int> expected ((size_t) bands);
    std::iota (expected.begin(), expected.end(), 0);
    // A fixed starting value, so every engine derives the same permutation.
    uint32_t w = 1103515245u;

    for (int k = 47; k >= 1; --k)
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32, as the LCG step requires.
        w = w * 1664525u + 1013904223u;
        // w % (k+1) picks an index in 0..k, the Fisher–Yates range for position k.
        std::swap (expected[(size_t) k], expected[w % (uint32_t) (k + 1)]);
    }

    // Two separate engines must agree, so the order depends on no per-instance state.
    BandFilterEngine a, b;
    std::vector<int> seen ((size_t) bands, 0);

    for (int i = 0; i < bands; ++i)
    {
        EXPECT_EQ (probe (a).phaseOrder (i), expected[(size_t) i]) << i;
        EXPECT_EQ (probe (b).phaseOrder (i), probe (a).phaseOrder (i)) << i;
        ++seen[(size_t) probe (a).phaseOrder (i)];
    }

    // Each band index appears exactly once, so the order is a permutation of all 48 bands.
    EXPECT_EQ (std::count (seen.begin(), seen.end(), 1), bands);
    EXPECT_NE (probe (a).phaseOrder (0), 0); // really shuffled
}

//==============================================================================
TEST (BandFilterEngineRamps, SharedRampsTakeTenMillisecondsBandLevelsTwenty)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);
    // 10 ms at 44100 Hz is 441 samples in exact arithmetic. 0.01f is slightly under 0.01 and
    // 0.01f·44100 floors to 440, which matches the count here.
    EXPECT_EQ (probe (*e).inputGainRamp().remaining, 440);

    e->setBandLevel (5, 0.9f);
    // The band-level ramp starts together with the input-gain ramp. After 439 samples the gain
    // ramp has one tick left.
    run (*e, 439);
    EXPECT_TRUE (probe (*e).inputGainRamp().isRamping());
    run (*e, 1);
    EXPECT_FALSE (probe (*e).inputGainRamp().isRamping());
    EXPECT_EQ (probe (*e).inputGainRamp().current, 0.5f);

    // 880 samples in total. The 20 ms level ramp is floor(0.02f·44100) = 881 samples, so one tick
    // is still to come.
    run (*e, 880 - 440);
    EXPECT_LT (probe (*e).bandLevel (5), 0.9f);
    EXPECT_GT (probe (*e).bandLevel (5), 0.89f);
    run (*e, 1);
    EXPECT_EQ (probe (*e).bandLevel (5), 0.9f);
}

struct RiseFallCase
{
    float rise, fall;
    int riseSamples, fallSamples;
};

void PrintTo (const RiseFallCase& c, std::ostream* os) { *os << c.rise << " s / " << c.fall << " s"; }

class BandFilterEngineRiseFall : public ::testing::TestWithParam<RiseFallCase> {};

TEST_P (BandFilterEngineRiseFall, RisesAndFallsOverTheirOwnTimes)
{
    const auto c = GetParam();
    auto e = makeEngine();
    e->setRiseFallTimes (c.rise, c.fall);

    // Accumulated steps drift by a few ulps over a long ramp; only the last
    // tick lands exactly on the target.
    e->setBandLevel (2, 1.0f);
    // Large blocks keep the number of calls down. Stopping one sample short leaves exactly the
    // last tick.
    run (*e, c.riseSamples - 1, 4096);
    EXPECT_NE (probe (*e).bandLevel (2), 1.0f);
    run (*e, 1);
    EXPECT_EQ (probe (*e).bandLevel (2), 1.0f);

    e->setBandLevel (2, 0.0f);
    run (*e, c.fallSamples - 1, 4096);
    EXPECT_NE (probe (*e).bandLevel (2), 0.0f);
    run (*e, 1);
    EXPECT_EQ (probe (*e).bandLevel (2), 0.0f);
}

// Lengths at 44100 Hz: 0.1 s gives 4410 and 0.5 s gives 22050. 0.001 s is raised to 20 ms, which
// floors to 881. 9 s is capped at 5 s, giving 220500. 0.05f gives 2205.
INSTANTIATE_TEST_SUITE_P (Times, BandFilterEngineRiseFall, ::testing::Values (
    RiseFallCase { 0.1f, 0.5f, 4410, 22050 },
    RiseFallCase { 0.001f, 0.3f, 881, 13230 },   // below 20 ms counts as 20 ms
    RiseFallCase { 0.05f, 9.0f, 2205, 220500 })); // above 5 s counts as 5 s

TEST (BandFilterEngineRamps, ARunningLevelRampCarriesOnAcrossPrepare)
{
    auto e = makeEngine();
    e->setRiseFallTimes (1.0f, 1.0f);
    e->setBandLevel (9, 1.0f);
    run (*e, 22050, 1000);
    const float halfWay = probe (*e).bandLevel (9);
    // Levels start at 0.5, so a 1 s rise to 1.0 is half done after 22050 samples: 0.75.
    ASSERT_NEAR (halfWay, 0.75f, 0.01f);

    // Twice the rate: the remaining half second is now 44100 samples.
    e->prepare (88200.0, 1);
    EXPECT_EQ (probe (*e).bandLevel (9), halfWay);
    EXPECT_EQ (probe (*e).bandLevelTarget (9), 1.0f);
    // 44099 of the 44100 samples the ramp now has left.
    run (*e, 44099, 1000);
    EXPECT_LT (probe (*e).bandLevel (9), 1.0f);
    run (*e, 1);
    EXPECT_EQ (probe (*e).bandLevel (9), 1.0f);

    // A finished ramp simply stays where it is.
    e->prepare (44100.0, 1);
    EXPECT_EQ (probe (*e).bandLevel (9), 1.0f);
    // The display copy of the level agrees with the finished ramp.
    EXPECT_EQ (e->displayLevels (9), 1.0f);
}

//==============================================================================
TEST (BandFilterEngineBlocks, ZeroLengthBlockStillTakesTheRingMask)
{
    auto e = makeEngine();
    e->setRingModBands (0b101);
    // The mask set here only reaches the engine on its next process call.
    EXPECT_EQ (probe (*e).appliedRingModBands(), 0u);

    // A zero-length block reads no sample, so null buffers are allowed here.
    e->process (nullptr, nullptr, nullptr, nullptr, 0);

    EXPECT_EQ (probe (*e).appliedRingModBands(), 0b101u);
    // Bands 0 and 2 are in the mask, so their ring ramps aim at 1 and band 1's at 0. With a band
    // chosen, the carrier-offset ramp aims at 0; with the mask empty it settles at 1, as the
    // carrier test below shows.
    EXPECT_EQ (probe (*e).ringRamp (0).target, 1.0f);
    EXPECT_EQ (probe (*e).ringRamp (1).target, 0.0f);
    EXPECT_EQ (probe (*e).ringRamp (2).target, 1.0f);
    EXPECT_EQ (probe (*e).carrierOffsetRamp().target, 0.0f);
}

TEST (BandFilterEngineBlocks, RingMaskKeepsItsLowFortyEightBits)
{
    BandFilterEngine e;
    e.setRingModBands (~uint64_t (0));
    // Bits 48 and above are dropped: all ones becomes 2^48 − 1.
    EXPECT_EQ (e.ringModBands(), (uint64_t (1) << 48) - 1);
}

TEST (BandFilterEngineBlocks, IdleCarriersAreExactlyOneAndLeaveTheAudioAlone)
{
    auto a = makeEngine();
    auto b = makeEngine();

    for (auto* e : { a.get(), b.get() })
    {
        e->setInputGain (0.5f);
        e->setBandLevel (7, 0.8f);
    }

    auto in = noise (1000);
    auto withCarriers = in, without = in;
    // Carrier buffers are pre-filled with other values to show that every sample is overwritten
    // with exactly 1.
    std::vector<float> cl (1000, 123.0f), cr (1000, -5.0f);

    a->process (withCarriers.left.data(), withCarriers.right.data(), cl.data(), cr.data(), 1000);
    b->process (without.left.data(), without.right.data(), nullptr, nullptr, 1000);

    EXPECT_EQ (std::count (cl.begin(), cl.end(), 1.0f), 1000);
    EXPECT_EQ (std::count (cr.begin(), cr.end(), 1.0f), 1000);
    // With no ring band chosen, asking for carriers changes no output sample, bit for bit.
    EXPECT_EQ (withCarriers.left, without.left);
    EXPECT_EQ (withCarriers.right, without.right);

    // One pointer alone asks for nothing.
    std::vector<float> untouched (1000, 7.0f);
    a->process (withCarriers.left.data(), withCarriers.right.data(), untouched.data(), nullptr, 1000);
    EXPECT_EQ (std::count (untouched.begin(), untouched.end(), 7.0f), 1000);
}

TEST (BandFilterEngineBlocks, CarriersRunWhileBandsAreChosenAndUntilTheyHaveFadedOut)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);
    e->setRingModBands (uint64_t (1) << 12);

    auto block = [&]
    {
        auto in = noise (256);
        std::vector<float> cl (256, 0.0f), cr (256, 0.0f);
        e->process (in.left.data(), in.right.data(), cl.data(), cr.data(), 256);
        // Counts carrier samples that are exactly 1 over both channels: 512 means fully idle.
        return std::count (cl.begin(), cl.end(), 1.0f) + std::count (cr.begin(), cr.end(), 1.0f);
    };

    // The first block lets the ring ramps start. By the second, almost no carrier sample is still
    // 1.
    block();
    EXPECT_LT (block(), 10);

    // The ring and offset ramps still move for 10 ms after the mask empties.
    e->setRingModBands (0);
    // 10 ms is 440 samples, which spans the first two 256-sample blocks after the mask empties.
    EXPECT_LT (block(), 512);
    EXPECT_LT (block(), 512);
    // This block is not checked. By the next one, all 512 carrier samples are exactly 1 and the
    // offset ramp has reached 1.
    block();
    EXPECT_EQ (block(), 512);
    EXPECT_EQ (probe (*e).carrierOffsetRamp().current, 1.0f);
}

TEST (BandFilterEngineBlocks, BankAmountZeroPassesTheGainedInputThroughTanh)
{
    auto e = makeEngine();
    e->setInputGain (2.0f);
    e->setBankAmount (0.0f);
    // 1000 samples let the 440-sample input-gain ramp and the bank-amount change finish before the
    // checked block.
    run (*e, 1000);

    auto in = noise (300, 1.0f, 9);
    auto out = in;
    e->process (out.left.data(), out.right.data(), nullptr, nullptr, 300);

    for (size_t i = 0; i < 300; ++i)
    {
        ASSERT_FLOAT_EQ (out.left[i], std::tanh (in.left[i] * 2.0f)) << i; // within four units in the last place
        ASSERT_FLOAT_EQ (out.right[i], std::tanh (in.right[i] * 2.0f)) << i;
    }
}

TEST (BandFilterEngineBlocks, EvenBandsPannedHardLeftLeaveTheRightSilent)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);

    for (int i = 0; i < bands; ++i)
        e->setBandLevel (i, i % 2 == 0 ? 0.6f : 0.0f);

    // As these two pan tests use it, the first value pans the odd bands and the second the even
    // bands, from −1 (hard left) to 1 (hard right).
    e->setPan (0.0f, -1.0f);
    run (*e, 2000);
    // Hard left gives exact gains of 1 and 0, with no rounding leak.
    EXPECT_EQ (probe (*e).panLeftGain (0), 1.0f);
    EXPECT_EQ (probe (*e).panRightGain (0), 0.0f);

    auto out = noise (500, 0.3f, 4);
    e->process (out.left.data(), out.right.data(), nullptr, nullptr, 500);
    // Only even bands sound, and their right gain is exactly 0, so every right sample is exactly
    // 0.
    EXPECT_EQ (std::count (out.right.begin(), out.right.end(), 0.0f), 500);
    // More than half the left samples are above 1e-3, so the left is not silent.
    EXPECT_GT (std::count_if (out.left.begin(), out.left.end(), [] (float x) { return std::abs (x) > 1e-3f; }), 250);
}

TEST (BandFilterEngineBlocks, OddBandsPannedHardRightAreAlmostSilentOnTheLeft)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);

    for (int i = 0; i < bands; ++i)
        e->setBandLevel (i, i % 2 == 1 ? 0.6f : 0.0f);

    e->setPan (1.0f, 0.0f);
    run (*e, 2000);

    auto out = noise (500, 0.3f, 5);
    e->process (out.left.data(), out.right.data(), nullptr, nullptr, 500);
    double leftPower = 0.0, rightPower = 0.0;

    for (size_t i = 0; i < 500; ++i)
    {
        leftPower += (double) out.left[i] * out.left[i];
        rightPower += (double) out.right[i] * out.right[i];
    }

    // cos (pi / 2) in single precision is 4e-8, not 0.
    EXPECT_LT (leftPower, rightPower * 1e-12);
    EXPECT_GT (rightPower, 0.01);
}

//==============================================================================
TEST (BandFilterEngineGridReturn, ReleasedNoteHoldsItsPitchUntilTheBandHasFaded)
{
    auto e = makeEngine();
    e->setMidiGrid (true);
    e->setBandLevel (3, 0.7f);
    // 1000 samples let band 3 reach 0.7, so it is sounding when the note arrives.
    run (*e, 1000);

    float notes[48] = {};
    notes[3] = 500.0f;
    // The true flag marks MIDI mode, where a released note's return to the grid can wait.
    e->setNoteTuning (notes, true);
    EXPECT_EQ (probe (*e).bandCentre (3), 500.0f);

    // Release: the band fades over the 20 ms fall time at the note's pitch.
    e->setBandLevel (3, 0.0f);
    notes[3] = 0.0f;
    e->setNoteTuning (notes, true);
    // The release is held back: band 3's bit marks a return still pending.
    EXPECT_EQ (probe (*e).pendingGridReturns(), uint64_t (1) << 3);
    EXPECT_EQ (probe (*e).bandCentre (3), 500.0f);

    // 880 of the 881-sample fall. The band is not yet silent, so the pitch holds.
    run (*e, 880);
    EXPECT_EQ (probe (*e).bandCentre (3), 500.0f);
    EXPECT_EQ (probe (*e).noteFrequency (3), 500.0f);

    // Cleared so the next check sees only what the return itself sets.
    BandFilterEngineProbe::clearCompensationPending (*e);
    run (*e, 1);
    EXPECT_EQ (probe (*e).pendingGridReturns(), 0u);
    EXPECT_EQ (probe (*e).noteFrequency (3), 0.0f);
    // The centre goes back to the MIDI grid frequency for band 3.
    EXPECT_EQ (probe (*e).bandCentre (3), bandIndexToFrequency (3));
    EXPECT_TRUE (probe (*e).isCompensationPending()); // the steep path is off: left for later
}

TEST (BandFilterEngineGridReturn, ZeroLengthBlockAppliesAFinishedReturn)
{
    auto e = makeEngine();
    e->setMidiGrid (true);
    float notes[48] = {};
    notes[8] = 300.0f;
    e->setNoteTuning (notes, true);

    e->setBandLevel (8, 0.0f);
    notes[8] = 0.0f;
    e->setNoteTuning (notes, true);
    run (*e, 880); // one sample of the fall left
    ASSERT_EQ (probe (*e).pendingGridReturns(), uint64_t (1) << 8);

    // Re-preparing at half the rate leaves less than a sample: the fall
    // completes at once, and the next block, even an empty one, returns the band.
    e->prepare (22050.0, 1);
    // The fall ends within prepare itself, but the note frequency waits for the next process call.
    EXPECT_EQ (probe (*e).bandLevel (8), 0.0f);
    EXPECT_EQ (probe (*e).noteFrequency (8), 300.0f);

    e->process (nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ (probe (*e).pendingGridReturns(), 0u);
    EXPECT_EQ (probe (*e).noteFrequency (8), 0.0f);
    EXPECT_EQ (probe (*e).bandCentre (8), bandIndexToFrequency (8));
}

TEST (BandFilterEngineGridReturn, ReturnsAtOnceOutsideMidiModeOrWhenSilent)
{
    auto e = makeEngine();
    e->setMidiGrid (true);
    float notes[48] = {};
    notes[1] = 200.0f;
    notes[2] = 250.0f;
    e->setNoteTuning (notes, true);

    const float none[48] = {};
    e->setNoteTuning (none, false); // not deferred without MIDI mode
    EXPECT_EQ (probe (*e).pendingGridReturns(), 0u);
    EXPECT_EQ (probe (*e).noteFrequency (1), 0.0f);

    // 1000 samples exceed the 881-sample fall, so band 2 is fully silent.
    e->setBandLevel (2, 0.0f);
    run (*e, 1000);
    e->setNoteTuning (notes, true);
    // Band 1 never had its level set and so still sounds at its starting level. Only it is
    // deferred.
    e->setNoteTuning (none, true); // band 2 is silent: nothing to wait for; band 1 still sounds
    EXPECT_EQ (probe (*e).pendingGridReturns(), uint64_t (1) << 1);
    EXPECT_EQ (probe (*e).noteFrequency (2), 0.0f);
    EXPECT_EQ (probe (*e).noteFrequency (1), 200.0f);
}

TEST (BandFilterEngineGridReturn, ReturnReevaluatesTheCompensationWhileSteep)
{
    auto e = makeEngine();
    e->setMidiGrid (true);
    e->setSteepSlope (true);
    float notes[48] = {};
    notes[20] = 5000.0f;
    e->setNoteTuning (notes, true);
    // The compensation is evaluated once here, so any later pending state comes from the return
    // alone.
    e->updateLevelCompensationIfPending();

    e->setBandLevel (20, 0.0f);
    notes[20] = 0.0f;
    e->setNoteTuning (notes, true);
    // The fall completes within these 1000 samples and the return happens inside process. With the
    // steep slope on, the compensation is also recomputed there, leaving nothing pending.
    run (*e, 1000);

    EXPECT_EQ (probe (*e).pendingGridReturns(), 0u);
    EXPECT_FALSE (probe (*e).isCompensationPending());
    EXPECT_EQ (probe (*e).compensationDirtyMask(), 0u);
}

//==============================================================================
TEST (BandFilterEngineDisplay, SnapshotEvery256HostSamples)
{
    for (int factor : { 1, 16 })
    {
        auto e = makeEngine (44100.0, factor);
        e->setInputGain (0.5f);
        const int interval = 256 * factor;

        // interval − 1 samples in one block stops one sample short of the first snapshot.
        run (*e, interval - 1, interval);
        // The display still shows its starting 0, while the live analysis has already moved.
        EXPECT_EQ (e->displayAnalysis (10), 0.0f) << factor;
        EXPECT_GT (probe (*e).analysis (10), 0.0f) << factor;

        run (*e, 1);
        EXPECT_EQ (e->displayAnalysis (10), probe (*e).analysis (10)) << factor;
        EXPECT_EQ (e->displayLevels (10), probe (*e).bandLevel (10)) << factor;

        // Half an interval later the live value has moved on, but the display holds the last
        // snapshot.
        run (*e, interval / 2);
        EXPECT_NE (e->displayAnalysis (10), probe (*e).analysis (10)) << factor;
    }
}

TEST (BandFilterEngineDisplay, LfoPreviewFollowsTheShapeWhileTheModulationIsOff)
{
    auto e = makeEngine();
    e->setTrip (true, false, 0.5f, 0.5f, 0.0f, 0.0f);
    run (*e, 44100 / 10);

    // Depth shows 0, meaning the modulation is not applied, yet the LFO still runs for the
    // preview.
    EXPECT_EQ (e->displayTripDepth(), 0.0f);

    // Shape 0.5: even bands in phase, odd bands half a cycle later.
    for (int i = 2; i < bands; i += 2)
        EXPECT_EQ (e->displayLfo (i), e->displayLfo (0)) << i;

    for (int i = 1; i < bands; i += 2)
        EXPECT_NEAR (e->displayLfo (i), 1.0f - e->displayLfo (0), 1e-5f) << i;
}

//==============================================================================
TEST (BandFilterEngineLifecycle, PrepareKeepsTheTripPhaseResetClearsIt)
{
    auto e = makeEngine();
    e->setTrip (true, false, 1.0f, 0.0f, 0.5f, 0.0f);
    run (*e, 1000);
    const double phase = probe (*e).tripPhase();
    const uint64_t cycle = probe (*e).tripCycle();
    ASSERT_GT (cycle, 0u);

    // A new rate and oversampling factor leave the LFO phase and cycle count unchanged.
    e->prepare (96000.0, 2);
    EXPECT_EQ (probe (*e).tripPhase(), phase);
    EXPECT_EQ (probe (*e).tripCycle(), cycle);
    EXPECT_EQ (e->getOversamplingFactor(), 2);

    // reset zeroes the phase and cycle, puts each LFO value back at 0.5 and clears the analysis.
    e->reset();
    EXPECT_EQ (probe (*e).tripPhase(), 0.0);
    EXPECT_EQ (probe (*e).tripCycle(), 0u);
    EXPECT_EQ (probe (*e).tripLfo (5), 0.5f);
    EXPECT_EQ (probe (*e).analysis (5), 0.0f);
}

TEST (BandFilterEngineLifecycle, ResetSilencesTheFilters)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);
    run (*e, 2000);
    e->reset();

    std::vector<float> l (256, 0.0f), r (256, 0.0f);
    // Silence in after reset gives exact zeros out, so no filter memory carries over from before.
    e->process (l.data(), r.data(), nullptr, nullptr, 256);
    EXPECT_EQ (std::count (l.begin(), l.end(), 0.0f), 256);
    EXPECT_EQ (std::count (r.begin(), r.end(), 0.0f), 256);
}

TEST (BandFilterEngineLifecycle, OversamplingFactorIsClampedAndSetsTheIntervals)
{
    // The factor is clamped to 1..16, and a non-positive rate becomes 1.0.
    auto e = makeEngine (44100.0, 64);
    EXPECT_EQ (e->getOversamplingFactor(), 16);
    e->prepare (44100.0, 0);
    EXPECT_EQ (e->getOversamplingFactor(), 1);
    e->prepare (-5.0, 1);
    EXPECT_EQ (e->getSampleRate(), 1.0);
}

TEST (BandFilterEngineLifecycle, PendingFlagOnlyForRealChanges)
{
    auto e = makeEngine();
    BandFilterEngineProbe::clearCompensationPending (*e);
    // Setting a level to its current target, or a shift or grid already in force, marks nothing
    // pending.
    e->setBandLevel (4, probe (*e).bandLevelTarget (4));
    e->setShift (0);
    e->setMidiGrid (false);
    EXPECT_FALSE (probe (*e).isCompensationPending());

    e->setBandLevel (4, 0.1f);
    EXPECT_TRUE (probe (*e).isCompensationPending());
    BandFilterEngineProbe::clearCompensationPending (*e);
    e->setShift (1);
    EXPECT_TRUE (probe (*e).isCompensationPending());
    BandFilterEngineProbe::clearCompensationPending (*e);
    e->setResonance (0.9f);
    EXPECT_TRUE (probe (*e).isCompensationPending());
}

//==============================================================================
TEST (BandFilterEngineDenormals, ProcessFlushesDenormalsAndRestoresTheCallersMode)
{
    auto e = makeEngine();
    e->setInputGain (0.5f);
    run (*e, 1000);

    // Silence for 10 s: every state decays, and with denormals flushed ends at
    // exact zeros rather than lingering in the denormal range.
    std::vector<float> l (4410, 0.0f), r (4410, 0.0f);

    for (int i = 0; i < 100; ++i)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        e->process (l.data(), r.data(), nullptr, nullptr, 4410);
    }

    for (int band = 0; band < bands; ++band)
        EXPECT_TRUE (probe (*e).analysis (band) == 0.0f || std::abs (probe (*e).analysis (band)) >= 1.17549435e-38f) << band;

   #if defined(__x86_64__)
    // MXCSR holds the SSE flush-to-zero and denormals-are-zero bits. process may change them but
    // must restore the caller's value.
    const unsigned int mode = _mm_getcsr();
    run (*e, 10);
    EXPECT_EQ (_mm_getcsr(), mode);
   #endif
}

TEST (BandFilterEngineBlocks, ABlockWithANonFiniteSampleLeavesNothingBehind)
{
    for (const float poison : { std::nanf (""), INFINITY, -INFINITY })
    {
        BandFilterEngine engine;
        engine.prepare (48000.0, 1);
        engine.setInputGain (0.5f);
        engine.setSteepSlope (true);
        // Bands 16 to 31 are ring-modulated, so carriers are produced and checked as well.
        engine.setRingModBands (0x0000ffff0000ull);

        std::vector<float> left (256), right (256), carrierLeft (256), carrierRight (256);
        auto fill = [&] (int block)
        {
            for (int i = 0; i < 256; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.1f * (float) std::sin (0.03 * (block * 256 + i));
        };

        for (int block = 0; block < 4; ++block)
        {
            fill (block);
            // Only block 1 carries the non-finite sample. Blocks 2 and 3 are clean, and everything
            // after block 3 must be finite again.
            if (block == 1)
                left[17] = poison;

            engine.process (left.data(), right.data(), carrierLeft.data(), carrierRight.data(), 256);
        }

        for (size_t i = 0; i < 256; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << poison;
            ASSERT_TRUE (std::isfinite (carrierLeft[i]) && std::isfinite (carrierRight[i])) << poison;
        }

        for (int band = 0; band < 48; ++band)
            ASSERT_TRUE (std::isfinite (probe (engine).analysis (band))) << poison;
    }
}

//==============================================================================
// A deferred level change lands before its sample: within this call when its
// time is inside it or at its end, later otherwise; a time already passed
// lands at once.
TEST (BandFilterEngineDeferred, AChangeLandsAtItsOwnSample)
{
    constexpr int n = 100;
    // time counts samples from the start of the next process call. ticksThisCall is how many ramp
    // steps follow the landing within that call, with −1 meaning the change waits.
    struct Case { int64_t time; int ticksThisCall; };

    // For example, time 1 lands before sample 1, leaving 99 ticks. Time n lands at the call's end
    // with 0 ticks. Time n+1 and the int64 maximum both wait.
    const Case cases[] = {
        { -5, n }, { 0, n }, { 1, n - 1 }, { n - 1, 1 }, { n, 0 },
        { n + 1, -1 }, { std::numeric_limits<int64_t>::max(), -1 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine (48000.0);
        e->setBandLevel (7, 0.5f);
        auto b = noise (2000);
        // 2000 samples exceed the floor(0.02f·48000) = 959-sample ramp, so the level sits at 0.5.
        e->process (b.left.data(), b.right.data(), nullptr, nullptr, 2000); // settled at 0.5

        e->deferChangesTo (c.time);
        e->setBandLevel (7, 1.0f);
        e->stopDeferring();
        EXPECT_EQ (probe (*e).bandLevelTarget (7), 0.5f) << c.time << ": nothing lands before processing";

        e->process (b.left.data(), b.right.data(), nullptr, nullptr, n);

        LinearRamp expected;
        expected.current = expected.target = 0.5f;
        // Same float rounding as the engine: (double)0.02f·48000 floors to 959.
        expected.length = (int32_t) std::floor ((double) 0.02f * 48000.0);

        if (c.ticksThisCall >= 0)
        {
            expected.setTarget (1.0f);

            for (int i = 0; i < c.ticksThisCall; ++i)
                expected.tick();
        }

        EXPECT_EQ (probe (*e).bandLevelTarget (7), expected.target) << c.time;
        EXPECT_EQ (probe (*e).bandLevel (7), expected.current) << c.time;

        // What still waits lands at once when asked.
        e->applyDeferredChanges();
        EXPECT_EQ (probe (*e).bandLevelTarget (7), 1.0f) << c.time;
        EXPECT_EQ (e->deferredSpace(), DeferredChanges::capacity) << c.time;
    }
}

// A full queue loses no change and lets none overtake an older one: what
// waits lands at once, then the change that found no room.
TEST (BandFilterEngineDeferred, AFullQueueAppliesEverythingAtOnceInOrder)
{
    auto e = makeEngine (48000.0);
    e->deferChangesTo (10);

    // Fills the queue exactly, cycling through bands with levels k%7/7.
    for (int k = 0; k < DeferredChanges::capacity; ++k)
        e->setBandLevel (k % bands, (float) (k % 7) / 7.0f);

    EXPECT_EQ (e->deferredSpace(), 0);
    // Band 3 keeps its starting 0.5 while its queued changes wait.
    EXPECT_EQ (probe (*e).bandLevelTarget (3), 0.5f) << "still waiting";

    // No room: every waiting change lands in order, then this one, so band 3 ends at 0.25.
    e->setBandLevel (3, 0.25f);
    e->setBandLevel (4, 0.75f); // room again: waits
    e->stopDeferring();

    EXPECT_EQ (probe (*e).bandLevelTarget (3), 0.25f) << "the change that found no room comes last";
    // Finds the last k below capacity with k % 48 == 5, the final queued change for band 5.
    int lastForBand5 = 5;
    while (lastForBand5 + bands < DeferredChanges::capacity)
        lastForBand5 += bands;

    EXPECT_EQ (probe (*e).bandLevelTarget (5), (float) (lastForBand5 % 7) / 7.0f) << "the waiting ones landed";
    // Only band 4's change waits now.
    EXPECT_EQ (e->deferredSpace(), DeferredChanges::capacity - 1);

    auto b = noise (64);
    e->process (b.left.data(), b.right.data(), nullptr, nullptr, 64);
    EXPECT_EQ (probe (*e).bandLevelTarget (3), 0.25f);
    EXPECT_EQ (probe (*e).bandLevelTarget (4), 0.75f);
    EXPECT_EQ (e->deferredSpace(), DeferredChanges::capacity);
}

// A rate change with changes waiting keeps their moment: the samples left
// until them, counted again at the new rate.
TEST (BandFilterEngineDeferred, AChangeKeepsItsMomentThroughARateChange)
{
    auto e = makeEngine (48000.0);
    auto b = noise (200);
    e->deferChangesTo (100);
    e->setBandLevel (9, 1.0f);
    e->stopDeferring();

    e->process (b.left.data(), b.right.data(), nullptr, nullptr, 60);
    e->prepare (96000.0, 2); // 40 samples left at 48 kHz are 80 at 96 kHz

    // 79 of the 80 samples left, so the change has still not landed.
    e->process (b.left.data(), b.right.data(), nullptr, nullptr, 79);
    EXPECT_EQ (probe (*e).bandLevelTarget (9), 0.5f);

    e->reset(); // states only: the change still waits
    e->process (b.left.data(), b.right.data(), nullptr, nullptr, 1);
    EXPECT_EQ (probe (*e).bandLevelTarget (9), 1.0f);
}

// Rise and fall times and the level compensation wait with the levels.
TEST (BandFilterEngineDeferred, RiseTimesAndCompensationWaitToo)
{
    auto e = makeEngine (48000.0);
    e->setSteepSlope (true);
    e->updateLevelCompensationIfPending();
    const float compensationBefore = probe (*e).levelCompensationRamp().target;

    e->deferChangesTo (10);
    e->setBandLevel (0, 0.0f); // falls over the 20 ms in force until sample 50
    e->deferChangesTo (50);
    e->setRiseFallTimes (1.0f, 1.0f);
    // Bands 1 to 23 fall from time 50, under the 1 s times that land at the same moment.
    for (int band = 1; band < 24; ++band)
        e->setBandLevel (band, 0.0f);
    // Returns false while the changes that would alter the compensation still wait.
    EXPECT_FALSE (e->updateLevelCompensationIfPending()) << "nothing is evaluated yet";
    e->stopDeferring();

    EXPECT_EQ (probe (*e).levelCompensationRamp().target, compensationBefore);

    auto b = noise (100);
    e->process (b.left.data(), b.right.data(), nullptr, nullptr, 100);

    EXPECT_NE (probe (*e).levelCompensationRamp().target, compensationBefore);

    const auto fallen = [] (int samples, float seconds)
    {
        LinearRamp r;
        r.current = r.target = 0.5f;
        r.length = (int32_t) std::floor ((double) seconds * 48000.0);
        r.setTarget (0.0f);

        for (int i = 0; i < samples; ++i)
            r.tick();

        return r.current;
    };

    // Band 0 falls from sample 10 over 959 samples: 90 ticks by sample 100. Band 1 falls from
    // sample 50 over 48000 samples: 50 ticks.
    EXPECT_EQ (probe (*e).bandLevel (0), fallen (90, 0.02f));
    EXPECT_EQ (probe (*e).bandLevel (1), fallen (50, 1.0f));
}

// Rise and fall times out of range, or not numbers, give a ramp of a valid
// length; at once and deferred alike.
TEST (BandFilterEngineRiseFall, TimesOutOfRangeOrNotNumbersGiveValidRamps)
{
    struct Case { float seconds, expected; };
    // Not-a-number, negative infinity and 0 become 20 ms. Anything above 5 s, infinity included,
    // becomes 5 s.
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.02f }, { -std::numeric_limits<float>::infinity(), 0.02f },
        { 0.0f, 0.02f }, { 0.02f, 0.02f }, { 5.0f, 5.0f }, { 5.0001f, 5.0f },
        { 1.0e30f, 5.0f }, { std::numeric_limits<float>::infinity(), 5.0f },
    };

    for (const bool deferred : { false, true })
    {
        for (const auto& c : cases)
        {
            auto e = makeEngine (48000.0);

            if (deferred)
                e->deferChangesTo (0);

            e->setRiseFallTimes (c.seconds, c.seconds);
            e->setBandLevel (2, 1.0f);  // a rise
            e->setBandLevel (3, 0.0f);  // a fall
            e->stopDeferring();

            auto b = noise (10);
            e->process (b.left.data(), b.right.data(), nullptr, nullptr, 10);

            for (const auto& [band, target] : { std::pair { 2, 1.0f }, std::pair { 3, 0.0f } })
            {
                LinearRamp expected;
                expected.current = expected.target = 0.5f;
                // 20 ms floors to 959 samples and 5 s to 240000 at 48 kHz. The rise and the fall
                // use the same length.
                expected.length = (int32_t) std::floor ((double) c.expected * 48000.0);
                expected.setTarget (target);

                for (int i = 0; i < 10; ++i)
                    expected.tick();

                EXPECT_EQ (probe (*e).bandLevel (band), expected.current) << c.seconds << (deferred ? ", deferred" : "");
            }
        }
    }
}
