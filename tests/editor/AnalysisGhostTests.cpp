#include "editor/AnalysisGhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace analysis_ghost_tests
{
    using kelvane::AnalysisGhost;

    constexpr double pollMs = 55.0;

    // The window's members the step works on.
    struct Ghost
    {
        AnalysisGhost::Levels ghost {}, peak {};
        AnalysisGhost::Times holdUntil {};
        float decayingMax = 0.0f;

        bool step (const AnalysisGhost::Levels& energies, double now)
        {
            return AnalysisGhost::step ({ ghost, peak, holdUntil, decayingMax }, energies, now);
        }
    };

    AnalysisGhost::Levels energiesOf (std::initializer_list<std::pair<int, float>> bands)
    {
        AnalysisGhost::Levels e {};
        for (auto [band, energy] : bands)
            e[(size_t) band] = energy;
        return e;
    }

//==============================================================================
TEST (AnalysisGhost, ConstantEnergiesRiseTowardsTheRootOfTheirShareOfTheLoudest)
{
    // Band, energy, and the level sqrt (energy / loudest) it settles at.
    const struct
    {
        int band;
        float energy;
        double settles;
    } table[] = {
        { 0, 4.0f, 1.0 }, { 1, 1.0f, 0.5 }, { 2, 0.25f, 0.25 }, { 3, 0.0f, 0.0 }, { 46, 0.04f, 0.1 }, { 47, 4.0f, 1.0 },
    };

    AnalysisGhost::Levels energies {};
    for (auto& row : table)
        energies[(size_t) row.band] = row.energy;

    Ghost g;
    for (int n = 1; n <= 40; ++n)
    {
        const double now = 1000.0 + n * pollMs;
        EXPECT_TRUE (g.step (energies, now));
        EXPECT_FLOAT_EQ (g.decayingMax, 4.0f) << n;

        for (auto& row : table)
        {
            // Each poll closes 28 % of the distance: m (1 - 0.72^n).
            const double expected = row.settles * (1.0 - std::pow (0.72, n));
            EXPECT_NEAR (g.ghost[(size_t) row.band], expected, 2e-6) << "band " << row.band << ", poll " << n;

            // Rising, the peak rides on the ghost and its hold restarts.
            EXPECT_EQ (g.peak[(size_t) row.band], g.ghost[(size_t) row.band]) << row.band;
            EXPECT_EQ (g.holdUntil[(size_t) row.band], now + 1500.0) << row.band;
        }
    }
}

TEST (AnalysisGhost, SilenceLetsTheGhostFallTenPercentAPollUntilItSnapsToZero)
{
    Ghost g;
    g.ghost[5] = 0.5f;
    g.ghost[6] = 0.00011f; // one poll above the floor
    g.decayingMax = 2.0f;

    const AnalysisGhost::Levels silence {};

    for (int k = 1; k <= 100; ++k)
    {
        EXPECT_FALSE (g.step (silence, k * pollMs));

        // 0.5 * 0.9^k, which drops below 0.0001 at the 81st poll.
        const double formula = 0.5 * std::pow (0.9, k);
        if (formula < 0.0001)
            EXPECT_EQ (g.ghost[5], 0.0f) << k;
        else
            EXPECT_NEAR (g.ghost[5], formula, 1e-6) << k;

        EXPECT_EQ (g.ghost[6], 0.0f) << "0.000099 is below the floor";
        EXPECT_NEAR (g.decayingMax, 2.0 * std::pow (0.985, k), 1e-5) << k;
    }

    EXPECT_EQ (g.ghost[5], 0.0f);
}

TEST (AnalysisGhost, APeakHoldsForOneAndAHalfSecondsThenSinksFourPercentAPoll)
{
    Ghost g;
    const auto loud = energiesOf ({ { 10, 1.0f } });
    const AnalysisGhost::Levels silence {};

    // Up to the last poll the ghost rises; then it falls.
    double now = 10000.0;
    for (int n = 0; n < 30; ++n, now += pollMs)
        g.step (loud, now);

    const double lastRise = now - pollMs;
    const float held = g.peak[10];
    ASSERT_GT (held, 0.99f);
    EXPECT_EQ (g.holdUntil[10], lastRise + 1500.0);

    int sinking = 0;
    for (; now < lastRise + 4000.0; now += pollMs)
    {
        const float before = g.peak[10];
        g.step (silence, now);

        if (now < lastRise + 1500.0)
        {
            EXPECT_EQ (g.peak[10], held) << "held at " << now - lastRise << " ms";
        }
        else
        {
            // 4 % of the way to the ghost, per poll.
            EXPECT_NEAR (g.peak[10], before + (g.ghost[10] - before) * 0.04f, 1e-6) << now - lastRise;
            ++sinking;
        }

        EXPECT_LE (g.ghost[10], g.peak[10]);
    }

    EXPECT_GT (sinking, 40);
    EXPECT_LT (g.peak[10], held * 0.4f);
}

TEST (AnalysisGhost, APeakThatSinksBelowTheFloorIsZero)
{
    Ghost g;
    g.peak[0] = 0.000104f;         // 0.0000998 after one poll towards a silent ghost
    g.peak[1] = 0.8f;
    g.holdUntil = {};              // both long past their hold

    g.step ({}, 100.0);
    EXPECT_EQ (g.peak[0], 0.0f);
    EXPECT_NEAR (g.peak[1], 0.8f * 0.96f, 1e-6);
}

TEST (AnalysisGhost, TheLoudestBandFallsSlowlySoQuieterSpectraAreMeasuredAgainstIt)
{
    Ghost g;
    g.step (energiesOf ({ { 0, 1.0f } }), 0.0);
    ASSERT_FLOAT_EQ (g.decayingMax, 1.0f);

    const auto quiet = energiesOf ({ { 0, 0.25f }, { 1, 0.0625f } });
    for (int k = 1; k <= 150; ++k)
    {
        // From rest, one poll moves the ghost 28 % of the way to sqrt (e / max).
        g.ghost = {};
        g.step (quiet, k * pollMs);

        const double loudest = std::max (std::pow (0.985, k), 0.25);
        EXPECT_NEAR (g.decayingMax, loudest, 1e-5) << k;
        EXPECT_NEAR (g.ghost[0], 0.28 * std::sqrt (0.25 / loudest), 1e-5) << k;
        EXPECT_NEAR (g.ghost[1], 0.28 * std::sqrt (0.0625 / loudest), 1e-5) << k;
    }

    // Once the old maximum has fallen below it, the loudest band is full scale.
    EXPECT_FLOAT_EQ (g.decayingMax, 0.25f);
    EXPECT_NEAR (g.ghost[0], 0.28, 1e-6);
}

TEST (AnalysisGhost, SignalMeansALoudestBandAboveOneMillionth)
{
    const struct
    {
        float loudest;
        bool signal;
    } table[] = {
        { 0.0f, false }, { 0.0000005f, false }, { 0.000001f, false }, { 0.0000011f, true }, { 1.0f, true },
    };

    for (auto& row : table)
    {
        Ghost g;
        EXPECT_EQ (g.step (energiesOf ({ { 20, row.loudest } }), 0.0), row.signal) << row.loudest;

        // Without signal the target is 0 even for the band that had something.
        EXPECT_NEAR (g.ghost[20], row.signal ? 0.28f : 0.0f, 1e-6) << row.loudest;
        EXPECT_EQ (g.ghost[21], 0.0f);
    }
}

TEST (AnalysisGhost, BrokenOrHugeEnergiesKeepEveryLevelAFiniteNumberInRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float huge = std::numeric_limits<float>::max();

    Ghost g;
    const auto broken = energiesOf ({ { 0, nan }, { 1, inf }, { 2, -inf }, { 3, -1.0f }, { 4, huge }, { 5, 1e30f },
                                      { 6, std::numeric_limits<float>::denorm_min() } });

    for (int n = 0; n < 20; ++n)
    {
        EXPECT_TRUE (g.step (broken, n * pollMs));
        EXPECT_EQ (g.decayingMax, huge);

        for (int band = 0; band < AnalysisGhost::numBands; ++band)
        {
            EXPECT_TRUE (std::isfinite (g.ghost[(size_t) band])) << band;
            EXPECT_GE (g.ghost[(size_t) band], 0.0f) << band;
            EXPECT_LE (g.ghost[(size_t) band], 1.0f) << band;
            EXPECT_TRUE (std::isfinite (g.peak[(size_t) band])) << band;
        }
    }

    // Bad numbers count as silence; the largest float is the full scale.
    for (int band : { 0, 1, 2, 3 })
        EXPECT_EQ (g.ghost[(size_t) band], 0.0f) << band;
    EXPECT_NEAR (g.ghost[4], 1.0 - std::pow (0.72, 20), 1e-5);

    // A maximum that is itself broken starts again from the energies.
    for (float bad : { nan, inf, -inf, -5.0f })
    {
        Ghost h;
        h.decayingMax = bad;
        h.step (energiesOf ({ { 0, 0.5f } }), 0.0);
        EXPECT_FLOAT_EQ (h.decayingMax, 0.5f) << bad;
        EXPECT_NEAR (h.ghost[0], 0.28f, 1e-6) << bad;
    }

    EXPECT_EQ (AnalysisGhost::target (nan, 1.0f), 0.0f);
    EXPECT_EQ (AnalysisGhost::target (0.0f, 0.0f), 0.0f);
    EXPECT_EQ (AnalysisGhost::target (inf, 1.0f), 1.0f);
    EXPECT_EQ (AnalysisGhost::target (4.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (AnalysisGhost::target (0.09f, 1.0f), 0.3f);
}

TEST (AnalysisGhost, AMarkIsShownAgainOnAThousandthOrWhenItFallsToZero)
{
    const struct
    {
        double stored, shown;
        bool write;
    } table[] = {
        { -1.0, -1.0, false },   // hidden stays hidden
        { -1.0, 0.0, true },     // appears at zero
        { -1.0, 0.4, true },
        { 0.4, -1.0, true },     // hidden when an analysis starts
        { 0.5, 0.5009, false },
        { 0.5, 0.4991, false },
        { 0.5, 0.5012, true },
        { 0.5, 0.4988, true },
        { 0.0005, 0.0, true },   // a change under a thousandth, but to zero
        { 0.0, 0.0, false },
        { 0.0, 0.0004, false },
        { std::numeric_limits<double>::quiet_NaN(), 0.3, true },
    };

    for (auto& row : table)
        EXPECT_EQ (AnalysisGhost::shouldShow (row.stored, row.shown), row.write) << row.stored << " -> " << row.shown;
}
}
