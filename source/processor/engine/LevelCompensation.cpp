// Level compensation of the steep slope: one gain on the 24 dB path that keeps
// the bank's loudness 2 dB below the 12 dB path, judged from the bands'
// complex responses at 64 log-spaced frequencies weighted by the band levels.

#include "BandFilterEngine.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{
namespace
{
    constexpr double pi = 3.14159265358979323846264338327950;
    using Complex = std::complex<double>;
}

void BandFilterEngine::updateBinTable() noexcept
{
    // The bins depend only on the rate, so they are rebuilt once per rate change.
    if (sampleRate == binSampleRate)
        return;

    // At 44.1 kHz the top is 19845 Hz, 0.45 of the rate; from about 44.4 kHz up it is 20 kHz.
    const double highest = std::min (0.45 * sampleRate, 20000.0);
    const double ratio = highest / 20.0;

    for (int i = 0; i < numCompensationBins; ++i)
    {
        // Bin i sits in the middle of the i-th of equal logarithmic slices between 20 Hz and the
        // top.
        const double f = 20.0 * std::pow (ratio, ((double) i + 0.5) / (double) numCompensationBins);
        // This is the prewarped frequency tan(pi f / fs), the k at which each analogue section is
        // evaluated.
        bins[(size_t) i] = std::tan (pi * f / sampleRate);
    }

    binSampleRate = sampleRate;

    // Every column was computed against the old bins.
    compensationDirty = allBands;
}

void BandFilterEngine::buildResponseTables() noexcept
{
    updateBinTable();

    // From the resonance target: the table describes where the sound is going.
    const double q = BandGrid::resonanceQ ((double) resonanceTargetValue);
    const double q1 = q * BandGrid::firstSectionFactorInDouble;
    const double q2 = q * BandGrid::secondSectionFactorInDouble;
    const double limit = BandGrid::frequencyLimitInDouble (sampleRate);
    const auto q2Single = (float) q2;

    for (int band = 0; band < numBands; ++band)
    {
        if (((compensationDirty >> band) & 1u) == 0)
            continue;

        const auto b = (size_t) band;

        const double normalised = BandGrid::peakNormalisation (warpedCentres[b], warpedLows[b], warpedHighs[b], q2Single);

        const double v = std::tan (pi * std::clamp ((double) lowEdges[b], 1.0, limit) / sampleRate);
        const double w = std::tan (pi * std::clamp ((double) highEdges[b], 1.0, limit) / sampleRate);

        for (size_t i = 0; i < (size_t) numCompensationBins; ++i)
        {
            const double k = bins[i];

            const auto lowPass = [k, w] (double sectionQ)
            {
                // Second-order low-pass w^2 / (s^2 + s w / Q + w^2) evaluated at s = jk, where s^2
                // = -k^2.
                return Complex (w * w) / Complex (w * w - k * k, k * w / sectionQ);
            };

            const auto highPass = [k, v] (double sectionQ)
            {
                // The matching high-pass s^2 / (s^2 + s v / Q + v^2) at s = jk.
                return Complex (-k * k) / Complex (v * v - k * k, k * v / sectionQ);
            };

            const Complex plain = highPass (q1) * lowPass (q1);
            // The steep path adds a second section pair and the band's peak normalisation.
            const Complex steep = plain * highPass (q2) * lowPass (q2) * normalised;
            plainResponse.re[b][i] = plain.real();
            plainResponse.im[b][i] = plain.imag();
            steepResponse.re[b][i] = steep.real();
            steepResponse.im[b][i] = steep.imag();
        }
    }

    compensationDirty = 0;
}

void BandFilterEngine::updateLevelCompensation() noexcept
{
    if (compensationDirty != 0 || sampleRate != binSampleRate)
        buildResponseTables();

    double plainPower = 0.0, steepPower = 0.0;
    compensationSums (*this, plainPower, steepPower);

    double gain = 1.0;

    // With no power on either path, the gain stays at 1.
    if (plainPower > 0.0 && steepPower > 0.0)
    {
        // 10^-0.1 is the 2 dB offset: equal powers give a ratio of 0.794, which is -2 dB.
        const double ratio = std::sqrt (plainPower / steepPower) * std::pow (10.0, -0.1);
        // Limited to plus or minus 12 dB.
        const double decibels = std::clamp (std::max (20.0 * std::log10 (ratio), -100.0), -12.0, 12.0);
        gain = std::pow (10.0, decibels * 0.05);
    }

    levelCompensation.setTarget ((float) gain);
}
}
