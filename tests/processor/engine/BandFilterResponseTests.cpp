// The engine's steady-state response to sines against the response of its
// filters worked out in closed form: each section as the bilinear transform of
// its analogue prototype, the bands summed with their levels as complex
// values. Only the output tanh is undone; everything else must agree to 0.02 dB.

#include "ClosedFormResponse.h"
#include "BandFilterEngineProbe.h"
#include "processor/engine/BandFilterEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <ostream>
#include <vector>

using namespace kelvane;

using namespace kelvane::testing;

namespace
{
    // One parameter set: factor multiplies the host rate to give the rate the engine runs at, and
    // steep picks the 24 dB slope over the 12 dB one.
    struct ResponseCase
    {
        double hostRate;
        int factor;
        bool steep;
        float resonance;
    };

    // gtest prints a failing case with this, for example "48000 Hz x16 24 dB resonance 1".
    void PrintTo (const ResponseCase& c, std::ostream* os)
    {
        *os << c.hostRate << " Hz x" << c.factor << (c.steep ? " 24 dB" : " 12 dB") << " resonance " << c.resonance;
    }

    // 2 rates x 2 factors x 2 slopes x 2 resonances give 16 cases.
    std::vector<ResponseCase> cases()
    {
        std::vector<ResponseCase> all;

        for (double rate : { 44100.0, 48000.0 })
            for (int factor : { 1, 16 })
                for (bool steep : { false, true })
                    for (float r : { 0.0f, 1.0f })
                        all.push_back ({ rate, factor, steep, r });

        return all;
    }

    // Solves the normal equations of a least-squares fit in place.
    template <size_t N>
    std::array<double, N> solve (std::array<std::array<double, N + 1>, N> m)
    {
        // Gauss-Jordan elimination with partial pivoting. The row with the largest entry in the
        // column becomes the pivot to limit rounding, and the column is cleared from every other
        // row, above as well as below. The matrix ends diagonal, so each unknown is its right-hand
        // side over its diagonal entry.
        for (size_t col = 0; col < N; ++col)
        {
            size_t pivot = col;

            for (size_t row = col + 1; row < N; ++row)
                if (std::abs (m[row][col]) > std::abs (m[pivot][col]))
                    pivot = row;

            std::swap (m[col], m[pivot]);

            for (size_t row = 0; row < N; ++row)
            {
                if (row == col)
                    continue;

                const double f = m[row][col] / m[col][col];

                // Columns left of col are already zero in both rows, so elimination starts at col.
                for (size_t k = col; k <= N; ++k)
                    m[row][k] -= f * m[col][k];
            }
        }

        std::array<double, N> x {};

        for (size_t i = 0; i < N; ++i)
            x[i] = m[i][N] / m[i][i];

        return x;
    }

    class BandFilterResponse : public ::testing::TestWithParam<ResponseCase> {};
}

TEST_P (BandFilterResponse, SteadyStateMatchesTheClosedFormResponse)
{
    const auto c = GetParam();
    // All tone phases and closed-form sections use this rate, for example 48000 x 16 = 768000 Hz.
    const double rate = c.hostRate * c.factor;
    const int active[] = { 4, 20, 38 };
    constexpr float level = 0.3f, inputGain = 0.5f;

    auto e = std::make_unique<BandFilterEngine>();
    e->setResonance (c.resonance);
    e->prepare (rate, c.factor);
    e->setInputGain (inputGain);
    e->setSteepSlope (c.steep);

    // Every band is silenced first, so only bands 4, 20 and 38 at 0.3 reach the output and the
    // closed-form sum covers just these three.
    for (int b = 0; b < 48; ++b)
        e->setBandLevel (b, 0.0f);

    for (int b : active)
        e->setBandLevel (b, level);

    e->updateLevelCompensationIfPending();

    // Tones at the three band centres and on both edges of the middle band.
    constexpr size_t tones = 5;
    const double frequencies[tones] = { probe (*e).bandCentre (4), probe (*e).bandCentre (20), probe (*e).bandCentre (38),
                                        probe (*e).bandLowEdge (20), probe (*e).bandHighEdge (20) };
    const double amplitude = 0.1;

    // A resonance of 1 rings longer, so it settles for 0.5 s instead of 0.05 s. At 768000 Hz that
    // is 384000 samples before 153600 measured ones.
    const int settle = (int) (rate * (c.resonance > 0.5f ? 0.5 : 0.05));
    const int measure = (int) (rate * 0.2);
    const int total = settle + measure;

    // Basis: a sine and a cosine per tone, and a constant.
    constexpr size_t unknowns = 2 * tones + 1;
    // The first 11 columns accumulate the basis products and the last one the basis times the
    // output, so no samples are stored.
    std::array<std::array<double, unknowns + 1>, unknowns> normal {};
    std::vector<float> l (4096), r (4096);

    for (int done = 0; done < total;)
    {
        const int n = std::min (4096, total - done);

        for (int i = 0; i < n; ++i)
        {
            double x = 0.0;

            for (size_t k = 0; k < tones; ++k)
                x += amplitude * std::sin (2.0 * pi * frequencies[k] * (done + i) / rate + 0.7 * (double) k);

            l[(size_t) i] = r[(size_t) i] = (float) x;
        }

        e->process (l.data(), r.data(), nullptr, nullptr, n);

        for (int i = 0; i < n; ++i)
        {
            const int t = done + i;

            // Settling samples are still processed, so the filters reach steady state, but they
            // stay out of the fit.
            if (t < settle)
                continue;

            std::array<double, unknowns> basis;

            for (size_t k = 0; k < tones; ++k)
            {
                const double phase = 2.0 * pi * frequencies[k] * t / rate;
                basis[2 * k] = std::sin (phase);
                basis[2 * k + 1] = std::cos (phase);
            }

            // The constant column takes up any DC so it cannot leak into the sine and cosine
            // coefficients.
            basis[unknowns - 1] = 1.0;
            const double y = std::atanh ((double) l[(size_t) i]);

            for (size_t row = 0; row < unknowns; ++row)
            {
                for (size_t col = 0; col < unknowns; ++col)
                    normal[row][col] += basis[row] * basis[col];

                normal[row][unknowns] += basis[row] * y;
            }
        }

        done += n;
    }

    const auto fit = solve<unknowns> (normal);

    // Closed form: 1.8 x pan x input gain x sum of level x 0.5 x band response.
    const double q = std::pow (10.0, 2.0 * c.resonance - 1.0);
    const double q1 = q * 0.8148, q2 = q * 0.8064;
    const double compensation = c.steep ? (double) probe (*e).levelCompensationRamp().current : 1.0;
    // 1.8 x cos (pi / 4) x 0.5, about 0.636.
    const double scale = 1.8 * std::cos (pi / 4.0) * inputGain;

    for (size_t k = 0; k < tones; ++k)
    {
        Complex sum;

        for (int b : active)
        {
            const double low = probe (*e).bandLowEdge (b), high = probe (*e).bandHighEdge (b), centre = probe (*e).bandCentre (b);
            // Each band is a high-pass at its low edge times a low-pass at its high edge.
            Complex h = section (true, low, q1, frequencies[k], rate) * section (false, high, q1, frequencies[k], rate);

            if (c.steep)
            {
                // The second pair is divided by its own magnitude at the band centre, so at the
                // centre the steep slope changes the magnitude only by the compensation.
                const double peak = std::abs (section (true, low, q2, centre, rate)) * std::abs (section (false, high, q2, centre, rate));
                h *= section (true, low, q2, frequencies[k], rate) * section (false, high, q2, frequencies[k], rate)
                     * compensation / peak;
            }

            sum += (double) level * 0.5 * h;
        }

        // Bands are summed as complex values before the magnitude is taken, so overlapping bands
        // add with their phases.
        const double expected = scale * amplitude * std::abs (sum);
        // The fitted amplitude is the hypotenuse of the sine and cosine coefficients, whatever the
        // tone's starting phase.
        const double measured = std::hypot (fit[2 * k], fit[2 * k + 1]);
        // 0.02 dB is an amplitude ratio of about 1.0023.
        EXPECT_NEAR (20.0 * std::log10 (measured / expected), 0.0, 0.02)
            << "tone " << k << " at " << frequencies[k] << " Hz: expected " << expected << ", measured " << measured;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, BandFilterResponse, ::testing::ValuesIn (cases()));
