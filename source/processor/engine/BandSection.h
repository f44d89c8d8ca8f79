#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvane
{
// Arithmetic of one trapezoidal (topology-preserving) state-variable section.
// The engine keeps its sections as structures of arrays; these helpers hold
// the formulas once so the coefficient code and the kernels cannot drift.
// The step is a template so the vector kernels run the very same expression
// per lane (the sources build with -ffp-contract=off: no fused multiply-add).
namespace BandSection
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // g = tan (pi * cutoff / rate); the product 2 pi f is formed in double so
    // high cutoffs keep their precision, the rest stays single precision.
    inline float prewarp (float cutoff, double sampleRate) noexcept
    {
        const float twoPiCutoff = (float) (twoPi * (double) cutoff);
        return std::tan (twoPiCutoff * (1.0f / (float) sampleRate) * 0.5f);
    }

    struct Coefficients
    {
        float kPlusG;
        float denominator;
    };

    inline Coefficients coefficients (float g, float q) noexcept
    {
        const float k = 1.0f / q;
        return { k + g, 1.0f + g * k + g * g };
    }

    // One sample through one channel's states; returns the low-pass output
    // and leaves the high-pass output in highPass.
    template <typename T>
    inline __attribute__((always_inline)) T step (T x, T g, T kPlusG, T denominator, T& s1, T& s2, T& highPass) noexcept
    {
        const T hp = (x - kPlusG * s1 - s2) / denominator;
        const T bp = g * hp + s1;
        const T lp = g * bp + s2;
        s1 = bp + g * hp;
        s2 = lp + g * bp;
        highPass = hp;
        return lp;
    }
}
}
