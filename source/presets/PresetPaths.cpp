#include "PresetPaths.h"

#include "PresetText.h"

namespace tavric
{
namespace
{
    // The longest file name the common file systems take, in bytes.
    constexpr int maximumNameBytes = 255;

    bool isControlCharacter (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }
}

bool isReservedDeviceName (const juce::String& part)
{
    static const juce::StringArray names { "CON", "PRN", "AUX", "NUL",
                                           "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                           "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

    // Windows reads "nul.txt" and "NUL ." as the device too.
    const auto base = part.upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd (" .");

    for (const auto& name : names)
        if (base.equalsIgnoreCase (name))
            return true;

    return false;
}

bool isSafePathName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('~') || (int) name.getNumBytesAsUTF8() > maximumNameBytes)
        return false;

    // Names Windows cannot hold: one rule on every system, so a bank made
    // here can be exported and imported anywhere.
    if (isReservedDeviceName (name) || name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;

    bool onlyDotsAndBlanks = true;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c == ':' || isControlCharacter (c))
            return false;

        if (c != '.' && ! isBlank (c))
            onlyDotsAndBlanks = false;
    }

    return ! onlyDotsAndBlanks;
}

juce::File safeChildFile (const juce::File& parent, const juce::String& name)
{
    if (parent.getFullPathName().isEmpty() || ! isSafePathName (name))
        return {};

    const auto child = parent.getChildFile (name);

    if (child.getParentDirectory() != parent || child.getFileName() != name)
        return {};

    return child;
}

juce::File safeNewFolder (const juce::File& parent, const juce::String& name)
{
    if (name == presetNames::allPresets || name == presetNames::favorites)
        return {};

    return safeChildFile (parent, name);
}

juce::File childAtRelativePath (const juce::File& folder, const juce::String& relativePath)
{
    if (folder.getFullPathName().isEmpty())
        return {};

    auto result = folder;
    const auto parts = juce::StringArray::fromTokens (relativePath, juce::File::getSeparatorString(), {});

    if (parts.isEmpty())
        return {};

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == "." || part == "..")
            return {};

        // A leading "./" keeps JUCE from reading the name as a path of its own.
        result = result.getChildFile ("./" + part);
    }

    return result;
}

juce::File fileAtFullPath (const juce::String& path)
{
    // JUCE also takes "~" and "~user" at the start for full paths: home folders.
    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return {};

    for (const auto& part : juce::StringArray::fromTokens (withForwardSlashes (path), "/", {}))
        if (part == "." || part == "..")
            return {};

    return juce::File (path);
}

bool isSameOnDisk (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    if (! a.exists() || ! b.exists())
        return false;

    const auto id = a.getFileIdentifier();
    return id != 0 && id == b.getFileIdentifier();
}

juce::String cleanFolderName (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed == presetNames::allCategories)
        return {};

    return juce::File::createLegalFileName (trimmed).trim();
}
}
