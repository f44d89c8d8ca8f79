#include "FileReplacement.h"

#include <cstring>

namespace tavric
{
namespace
{
    juce::File siblingForWriting (const juce::File& file)
    {
        // Hidden, and ending in neither the preset nor the settings extension,
        // so no scan ever lists a half-written file.
        const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        return file.getSiblingFile ("." + file.getFileName() + "." + suffix + ".partial");
    }
}

bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes)
{
    if (! file.existsAsFile() || file.getSize() != (juce::int64) numBytes)
        return false;

    juce::MemoryBlock contents;
    return file.loadFileAsData (contents) && contents.getSize() == numBytes
        && (numBytes == 0 || std::memcmp (contents.getData(), data, numBytes) == 0);
}

bool replaceFileWithData (const juce::File& file, const void* data, size_t numBytes)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    const auto temporary = siblingForWriting (file);

    {
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
            return false;

        // A short write is not reported by the stream itself: the size check below sees it.
        const bool wrote = numBytes == 0 || out.write (data, numBytes);
        out.flush();

        if (! wrote || out.getStatus().failed())
        {
            temporary.deleteFile();
            return false;
        }
    }

    if (! fileHoldsExactly (temporary, data, numBytes))
    {
        temporary.deleteFile();
        return false;
    }

    // One rename replaces the old file, so it is never missing. Another
    // program may hold the file open for a moment (on Windows): try a few times.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (temporary.replaceFileIn (file))
            return fileHoldsExactly (file, data, numBytes);

        juce::Thread::sleep (100);
    }

    temporary.deleteFile();
    return false;
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return replaceFileWithData (file, utf8, std::strlen (utf8));
}
}
