#pragma once

#include <juce_core/juce_core.h>

namespace tavric::platform
{
    // Holds a lock that other processes (other plug-in instances, other hosts)
    // take around the same file, for one read-modify-write of it: on the
    // file's folder (Linux: flock), so every file of that folder is written by
    // one process at a time. Not to be nested. Waits at most the time given;
    // without the lock (a folder that cannot be written, a time-out) the work
    // goes on, as it would without any lock.
    class ScopedFileLock
    {
    public:
        explicit ScopedFileLock (const juce::File& file, int timeoutMilliseconds = 5000);
        ~ScopedFileLock();

        bool isLocked() const noexcept  { return locked; }

        // Not locked because someone else holds the lock (rather than a
        // folder that cannot be opened, or a file system without locks).
        bool isHeldElsewhere() const noexcept  { return heldElsewhere; }

    private:
        bool locked = false, heldElsewhere = false;
       #if JUCE_WINDOWS
        std::unique_ptr<juce::InterProcessLock> lock;
       #else
        int descriptor = -1;
       #endif

        JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
    };
}
