#pragma once

#include <juce_core/juce_core.h>

namespace tavric
{
    // Every name that comes from a user, an archive or a file and becomes one
    // part of a path goes through here. JUCE's getChildFile reads "~" as the
    // home folder, ".." as the parent and separators as further folders, so a
    // bank named "~" or ".." would otherwise reach far outside the presets.
    //
    // Refused: an empty name, one made only of dots and blanks, one holding a
    // separator, ':' or a control character, one starting with '~', one too
    // long for a file name, and any name whose result is not directly inside
    // the parent.
    //
    // Also refused, on every system: names Windows cannot hold (a device
    // name such as "CON", "nul" or "COM1.txt", a name ending in a dot or a
    // blank), so that what is made here can travel.
    bool isSafePathName (const juce::String& name);

    // A device name of Windows, whatever follows its first dot: CON, PRN,
    // AUX, NUL, CONIN$, CONOUT$, COM and LPT with a digit (0 to 9, or the
    // superscripts one to three).
    bool isReservedDeviceName (const juce::String& part);

    // Why isSafePathName refuses the name, as a clause for a message
    // ("it starts with \"~\""); empty when it does not.
    juce::String whyNameIsRefused (const juce::String& name);

    // The same for a new bank or category folder (see safeNewFolder).
    juce::String whyFolderNameIsRefused (const juce::String& name);

    // The child of the parent with exactly this name, or an empty File when
    // the name is refused or the parent is empty.
    juce::File safeChildFile (const juce::File& parent, const juce::String& name);

    // As safeChildFile, for a new bank or category folder: also refuses the
    // names of the browser's own rows ("All Presets", "Favorites").
    juce::File safeNewFolder (const juce::File& parent, const juce::String& name);

    // The file below the folder at a relative path whose names come from the
    // disk itself (a preset's folder and file names): each is taken as it is,
    // even one starting with "~", which JUCE's getChildFile would read as a
    // home folder. Empty for an empty, "." or ".." part.
    juce::File childAtRelativePath (const juce::File& folder, const juce::String& relativePath);

    // The file at a full path (not starting with "~", which JUCE reads as a
    // home folder) that has no "." or ".." parts, else an empty
    // File. JUCE resolves such parts only where a separator follows them, so
    // ".../Keys/.." would still read as a folder below Keys while it names
    // the folder above.
    juce::File fileAtFullPath (const juce::String& path);

    // The same file or folder on disk: the same path, or, where the file
    // system ignores letter case, another spelling of it. Two names that
    // differ in case are two files on a case-sensitive file system.
    bool isSameOnDisk (const juce::File& a, const juce::File& b);

    // The text trimmed, without the characters file names may not hold,
    // shortened to 128 characters and trimmed again; empty for an empty text
    // or "All Categories".
    juce::String cleanFolderName (const juce::String& text);
}
