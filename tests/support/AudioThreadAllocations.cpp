// The allocation counter of AudioThreadAllocations.h: the C allocator and
// operator new, replaced for the whole test program, count what they hand
// out while the calling thread is marked as the audio thread.

#include "AudioThreadAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
    // One flag per thread, so marking one thread never counts allocations made on another.
    thread_local bool onAudioThread = false;
    // Shared by every thread; only marked threads add to it, and the tests read and reset it.
    std::atomic<int> audioThreadAllocations { 0 };

    // Every allocating entry point below calls this first; free and the deletes never do.
    void noteAllocation() noexcept
    {
        if (onAudioThread)
            audioThreadAllocations.fetch_add (1);
    }
}

namespace kelvane::testing
{
    void markAudioThread (bool isAudioThread) noexcept { onAudioThread = isAudioThread; }
    int audioThreadAllocationCount() noexcept          { return audioThreadAllocations.load(); }
    void resetAudioThreadAllocations() noexcept        { audioThreadAllocations = 0; }
}

extern "C"
{
    // glibc's own allocator functions, which the replacements forward to; calling malloc from
    // inside them would recurse into the counting versions.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    // Each call counts once, whatever its size and whether or not it succeeds.
    void* malloc (size_t size)                   { noteAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)     { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* pointer, size_t size)   { noteAllocation(); return __libc_realloc (pointer, size); }
    void free (void* pointer)                    { __libc_free (pointer); }

    // Both aligned entry points forward to __libc_memalign.
    void* aligned_alloc (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
    void* memalign (size_t alignment, size_t size)      { noteAllocation(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // Reports failure through the return value as ENOMEM, not through errno; *result is
        // written even on failure.
        return *result != nullptr ? 0 : ENOMEM;
    }
}

void* operator new (size_t size)
{
    // A zero-byte request becomes one byte, so each new returns a distinct pointer. Going through
    // the replaced malloc counts each new exactly once.
    if (void* p = malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The array and nothrow forms reuse the same paths; the nothrow ones return nullptr instead of
// throwing.
void* operator new[] (size_t size)                                   { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept     { return malloc (size > 0 ? size : 1); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept   { return malloc (size > 0 ? size : 1); }
// Every delete form hands the pointer to the replaced free, ignoring any size or alignment
// argument.
void operator delete (void* p) noexcept                              { free (p); }
void operator delete[] (void* p) noexcept                            { free (p); }
void operator delete (void* p, size_t) noexcept                      { free (p); }
void operator delete[] (void* p, size_t) noexcept                    { free (p); }

void* operator new (size_t size, std::align_val_t alignment)
{
    // Goes through the replaced memalign, so an aligned new also counts once.
    if (void* p = memalign ((size_t) alignment, size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t size, std::align_val_t alignment)       { return operator new (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept            { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept          { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept    { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept  { free (p); }
