/*
 * Checks that an address is an http or https URL with a host, then opens it: through JUCE on
 * Windows and Mac, elsewhere by running xdg-open directly. On those other systems the program is
 * looked up on PATH here and started with a double fork, so openWebAddress never waits on the
 * browser and leaves no child behind.
 */
#include "WebBrowser.h"

#if ! (JUCE_WINDOWS || JUCE_MAC)
 #include <cerrno>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace tavric::platform
{
namespace
{
   #if ! (JUCE_WINDOWS || JUCE_MAC)
    juce::String findOnPath (const juce::String& program)
    {
        // An unset PATH falls back to the usual system folders.
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

        for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        {
            // Relative entries, including the empty ones that "::" produces, are skipped so
            // nothing resolves against the host's working folder; for PATH "/usr/bin::bin" only
            // /usr/bin is tried.
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto candidate = juce::File (folder).getChildFile (program).getFullPathName();

            if (::access (candidate.toRawUTF8(), X_OK) == 0)
                return candidate;
        }

        return {};
    }

    // xdg-open with the address as its argument. It runs as a grandchild that
    // init adopts, so the host is left with no child to reap.
    bool launchXdgOpen (const juce::String& address)
    {
        const auto program = findOnPath ("xdg-open");

        if (program.isEmpty())
            return false;

        // Everything the children need is prepared before forking.
        std::string programPath = program.toStdString();
        std::string argument = address.toStdString();
        char* const arguments[] = { programPath.data(), argument.data(), nullptr };

        const pid_t child = fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            // The grandchild gets a session of its own and becomes xdg-open; the middle child
            // exits at once, and if execv returns, the grandchild reaches the same _exit.
            if (fork() == 0)
            {
                setsid();
                execv (arguments[0], arguments);
            }

            _exit (0);
        }

        int status = 0;
        // Reaps the middle child and retries when a signal interrupts the wait; true here means
        // only that the fork succeeded.
        while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
        return true;
    }
   #endif
}

bool isWebAddress (const juce::String& address)
{
    const juce::URL url (address.trim());
    const auto scheme = url.getScheme().toLowerCase();
    return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty() && address.trim() == address;
}

bool openWebAddress (const juce::String& address)
{
    if (! isWebAddress (address))
        return false;

   #if JUCE_WINDOWS || JUCE_MAC
    return juce::URL (address).launchInDefaultBrowser();
   #else
    return launchXdgOpen (address);
   #endif
}
}
