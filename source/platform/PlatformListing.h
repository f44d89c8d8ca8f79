#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace tavric::platform
{
    // A name as the file system hands it over, turned into text: well-formed
    // UTF-8 is taken as it is; every byte that is not part of a well-formed
    // sequence becomes U+FFFD, so the name stays visible. Never reads past
    // numBytes. JUCE's own conversion sizes its buffer by the text it decodes
    // and then copies every byte, which writes past the buffer for such names.
    juce::String textFromFileSystemName (const char* bytes, size_t numBytes);

    // True when the name had to be changed to become text: such a file is
    // listed, but no path built from its text reaches it.
    bool needsReplacement (const char* bytes, size_t numBytes) noexcept;

    // One child of a folder, read without following links for the kind and
    // following them for what the child leads to.
    struct FolderItem
    {
        juce::File file;                  // the folder joined with `pathName`
        juce::String name;                // as text (see textFromFileSystemName)
        juce::String pathName;            // `name`, or for a replaced name that another name of
                                          // the folder reads the same as, that text with its
                                          // bytes that are not text in brackets: every child
                                          // of a folder has a path of its own
        bool nameReplaced = false;        // the name is not exactly the one on disk
        bool isLink = false;              // a symbolic link or junction
        bool isFolder = false;            // a folder, or a link to one
        bool isRegularFile = false;       // a plain file, or a link to one
        bool exists = false;              // false for a dangling link
        juce::int64 modified = 0;         // ms since 1970, of what the child leads to
        juce::int64 size = 0;             // 0 for folders
        std::string native;               // the path's bytes as on disk (not on Windows)
    };

    // The direct children of the folder, "." and ".." left out, hidden ones
    // included, in the file system's order. Empty when it cannot be read.
    // Every name goes through textFromFileSystemName.
    std::vector<FolderItem> listFolder (const juce::File& folder);

    // True when the item's path as text is exactly its path on disk, so that
    // the text reaches it: no name on the way had to be replaced.
    bool pathIsText (const FolderItem& item);

    // The children of a listed folder, found by its bytes on disk, so a folder
    // whose name had to be replaced is still walked.
    std::vector<FolderItem> listFolder (const FolderItem& folder);

    // Every file below the folder (plain files and links to them, dangling
    // links left out), walking into folders but not into links to folders.
    std::vector<FolderItem> listFilesBelow (const juce::File& folder);

    // Deletes the folder and everything below it, links themselves and not
    // what they point to, names that are not text included. False when
    // anything could not be deleted.
    bool deleteTree (const juce::File& folder);

    // True when deleteTree would be able to delete everything below the
    // folder and the folder itself: every folder may be written, and nothing
    // below it is another file system mounted there.
    bool canDeleteTree (const juce::File& folder);

    // Reads at most maxBytes + 1 bytes of a plain file into data. The file is
    // opened first (never blocking) and what was opened is checked: a pipe,
    // device or folder swapped in after any earlier check is refused, never
    // waited on. False when the file is no plain file or cannot be read;
    // data then is empty. More than maxBytes read means the file is larger.
    bool readPlainFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

    // The message shown for an operation on a file whose name is not text.
    inline const char* const unreadableNameText
        = "The name of this file on disk cannot be read as text; rename it in the file manager first";
}
