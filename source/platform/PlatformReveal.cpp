/*
 * Shows a file or folder in the system file manager, either through a replaceable handler or
 * through the platform: JUCE's revealToUser on Windows and Mac, otherwise xdg-open started on the
 * folder.
 */
#include "PlatformReveal.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tavric::platform
{
namespace
{
    RevealHandler& revealHandler()
    {
        static RevealHandler handler;
        return handler;
    }
}

RevealHandler setRevealHandler (RevealHandler handler)
{
    // Swaps in the new handler and hands back the old one; an empty function sends later requests
    // back to the platform path.
    return std::exchange (revealHandler(), std::move (handler));
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    if (const auto& handler = revealHandler())
        return handler (fileOrFolder);

   #if JUCE_WINDOWS || JUCE_MAC
    fileOrFolder.revealToUser();
    return true;
   #else
    if (fileOrFolder.getFullPathName().isEmpty())
        return false;

    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();

    // Started processes are kept until they end, so none is left behind unreaped.
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    // Each call first drops the processes that have ended, so the list holds only those still
    // running.
    started.erase (std::remove_if (started.begin(), started.end(), [] (auto& p) { return ! p->isRunning(); }),
                   started.end());

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        return false;

    started.push_back (std::move (process));
    return true;
   #endif
}
}
