#include "PlatformFileLock.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace tavric::platform
{
ScopedFileLock::ScopedFileLock (const juce::File& file, int timeoutMilliseconds)
{
    if (file.getFullPathName().isEmpty())
        return;

   #if JUCE_WINDOWS
    // One lock for the file's folder, as on Linux.
    const auto folder = file.getParentDirectory().getFullPathName().toLowerCase();
    lock = std::make_unique<juce::InterProcessLock> ("Ovaltrix-" + juce::String::toHexString (folder.hashCode64()));
    locked = lock->enter (timeoutMilliseconds);
    heldElsewhere = ! locked;
   #else
    // The folder itself carries the lock: no lock file is left beside the
    // files, and the file is replaced by a rename, so it could not carry it.
    descriptor = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            break;
        }

        const auto error = errno;

        if (error != EWOULDBLOCK && error != EINTR)
            break;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            heldElsewhere = error == EWOULDBLOCK;
            break;
        }

        juce::Thread::sleep (1);
    }
   #endif
}

ScopedFileLock::~ScopedFileLock()
{
   #if JUCE_WINDOWS
    if (locked)
        lock->exit();
   #else
    // Closing the file lets the lock go.
    if (descriptor >= 0)
        ::close (descriptor);
   #endif
}
}
