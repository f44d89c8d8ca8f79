/*
 * Declares the band kernel's entry points. There is one portable build, plus AVX2 and AVX-512
 * builds when compiling for x86. Each build has a processing call and a compensation-sum call.
 * BandKernel's templates fix the lane width and path options at compile time, and the free
 * functions take them as plain arguments.
 */
#pragma once

#include "BandFilterEngine.h"

namespace kelvane
{
// Declared by name only; the kernels take it by const reference, so a complete type isn't needed
// here.
template <int W> struct RunInputs;

// The band kernel, one build per instruction set, chosen at run time.
// Internal to the engine.
struct BandKernel
{
    // W lanes of bands at a time; runs W samples, then sums them in band order.
    template <int W, bool Carriers>
    static inline __attribute__((always_inline)) void run (BandFilterEngine&, float* left, float* right,
                     float* carrierLeft, float* carrierRight, int numSamples) noexcept;

    // Reads the engine without changing it and returns both power totals through the references.
    static inline __attribute__((always_inline)) void compensationSums (const BandFilterEngine&, double& plainPower,
                                                                        double& steepPower) noexcept;

    // Each path choice is a template flag so its branches drop out of the inner loop; ringsMoving
    // stays a run-time argument.
    template <int W, bool Carriers, bool Steep, bool LevelsMoving, bool Trip>
    static inline __attribute__((always_inline)) void allBands (BandFilterEngine&, const RunInputs<W>&, bool ringsMoving) noexcept;

    // firstBand gives the band this call starts from.
    template <int W, int G, bool Carriers, bool Steep, bool LevelsMoving, bool Trip>
    static inline __attribute__((always_inline)) void bandGroups (BandFilterEngine&, int firstBand,
                                                                  const RunInputs<W>&, bool ringsMoving) noexcept;
};

namespace bandkernel
{
    // carriers is a run-time flag here, unlike the Carriers template parameter of run.
    void processPortable (BandFilterEngine&, float* left, float* right,
                          float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept;
    void compensationSumsPortable (const BandFilterEngine&, double& plainPower, double& steepPower) noexcept;

   #if defined(__x86_64__) || defined(__i386__)
    // Defined only on x86 builds, so other code can test for the vector entry points.
    #define KELVANE_BAND_KERNEL_X86 1

    // The target attribute lets this function use AVX2 while the rest of the build does not; call
    // it only on a CPU that has AVX2.
    __attribute__((target ("avx2")))
    void processAvx2 (BandFilterEngine&, float* left, float* right,
                      float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept;

    // Same rule as the AVX2 build: call only where AVX-512F is present.
    __attribute__((target ("avx512f")))
    void processAvx512 (BandFilterEngine&, float* left, float* right,
                        float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept;

    __attribute__((target ("avx2")))
    void compensationSumsAvx2 (const BandFilterEngine&, double& plainPower, double& steepPower) noexcept;

    __attribute__((target ("avx512f")))
    void compensationSumsAvx512 (const BandFilterEngine&, double& plainPower, double& steepPower) noexcept;
   #endif
}
}
