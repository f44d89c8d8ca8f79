#pragma once

// Counts every heap allocation made on a thread marked as the audio thread.
// A test program that uses it links AudioThreadAllocations.cpp, which replaces
// the C allocator and operator new for the whole program; never in a
// sanitizer build, whose allocator must stay its own.

namespace kelvane::testing
{
    void markAudioThread (bool isAudioThread) noexcept;
    int audioThreadAllocationCount() noexcept;
    void resetAudioThreadAllocations() noexcept;

    // Marks the current thread as the audio thread while it lives.
    struct AudioThreadScope
    {
        AudioThreadScope() noexcept  { markAudioThread (true); }
        ~AudioThreadScope()          { markAudioThread (false); }

        AudioThreadScope (const AudioThreadScope&) = delete;
        AudioThreadScope& operator= (const AudioThreadScope&) = delete;
    };
}
