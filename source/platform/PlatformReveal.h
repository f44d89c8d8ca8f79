#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavric::platform
{
    // Shows the file or folder in the system's file manager: on Windows
    // selected in Explorer; elsewhere the folder (for a file, its folder) is
    // opened with xdg-open, started with an argument list, never a shell.
    // False when nothing could be started.
    bool revealInFileManager (const juce::File& fileOrFolder);

    // Test seam: while set, revealInFileManager hands the file to this
    // instead of the system. Returns the one it replaced.
    using RevealHandler = std::function<bool (const juce::File&)>;
    RevealHandler setRevealHandler (RevealHandler handler);
}
