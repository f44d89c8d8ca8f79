#pragma once

#include <juce_core/juce_core.h>

namespace tavric::platform
{
    // The documents folder that every user of the machine shares. On Windows the
    // shell's public documents folder; elsewhere the user's documents folder.
    // Never empty and never the file-system root: the temporary folder stands in.
    juce::File getPublicDocumentsFolder();

    // True for a junction or symbolic link (a reparse point on Windows).
    bool isLinkOrJunction (const juce::File& file);

    // Where a link or junction points to; the file itself when that cannot be
    // read, and no file at all when the target's name is not text (Linux).
    juce::File getLinkTarget (const juce::File& file);

    // One query of the file system for a file's last-write time (ms since
    // 1970, to the millisecond: JUCE's own reading on Linux stops at whole
    // seconds), its size in bytes (0 for a folder) and whether it is a plain
    // file (not a folder, pipe or device, which opening could block on).
    // Links are followed. All zero when the file cannot be asked.
    struct FileStamp
    {
        juce::int64 modified = 0;
        juce::int64 size = 0;
        bool isRegularFile = false;

        // Which file it is (Linux: its inode): a file swapped in by a rename
        // is another file even with the same time and size. 0 when unknown.
        juce::uint64 identity = 0;
    };

    FileStamp getFileStamp (const juce::File& file);
}
