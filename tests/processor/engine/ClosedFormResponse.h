#pragma once

#include <cmath>
#include <complex>

// The filters' textbook response, computed independently of the engine.
namespace kelvane::testing
{
    constexpr double pi = 3.14159265358979323846;
    using Complex = std::complex<double>;

    // An analogue second-order high- or low-pass through the prewarped
    // bilinear transform, at frequency f.
    inline Complex section (bool highPass, double cutoff, double q, double f, double rate)
    {
        const double k = 2.0 * rate;
        const double wa = k * std::tan (pi * cutoff / rate);
        const Complex zInv = std::polar (1.0, -2.0 * pi * f / rate);
        const Complex s = k * (1.0 - zInv) / (1.0 + zInv);
        return (highPass ? s * s : Complex (wa * wa)) / (s * s + s * (wa / q) + wa * wa);
    }
}
