#pragma once

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #include <xmmintrin.h>
 #define KELVANE_DENORMAL_GUARD_X86 1
#elif defined(__aarch64__)
 #include <cstdint>
 #define KELVANE_DENORMAL_GUARD_ARM64 1
#endif

namespace kelvane
{
// Flushes denormal results and inputs to zero for its lifetime and restores
// the caller's mode afterwards. Decaying filter states and envelopes would
// otherwise crawl through the denormal range after the input goes silent,
// which costs up to a hundred times the normal time per operation on x86.
// Only a register write: safe on the audio thread.
class DenormalGuard
{
public:
    DenormalGuard() noexcept
    {
       #if KELVANE_DENORMAL_GUARD_X86
        // Writing the register stalls the pipeline; the caller (the host's
        // block) has usually flushed denormals already.
        saved = _mm_getcsr();
        changed = (saved & (flushToZero | denormalsAreZero)) != (flushToZero | denormalsAreZero);

        if (changed)
            _mm_setcsr (saved | flushToZero | denormalsAreZero);
       #elif KELVANE_DENORMAL_GUARD_ARM64
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        asm volatile ("msr fpcr, %0" : : "r"(saved | flushToZeroArm));
       #endif
    }

    ~DenormalGuard()
    {
       #if KELVANE_DENORMAL_GUARD_X86
        if (changed)
            _mm_setcsr (saved);
       #elif KELVANE_DENORMAL_GUARD_ARM64
        asm volatile ("msr fpcr, %0" : : "r"(saved));
       #endif
    }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

private:
   #if KELVANE_DENORMAL_GUARD_X86
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    unsigned int saved = 0;
    bool changed = false;
   #elif KELVANE_DENORMAL_GUARD_ARM64
    static constexpr uint64_t flushToZeroArm = uint64_t (1) << 24;
    uint64_t saved = 0;
   #endif
};
}
