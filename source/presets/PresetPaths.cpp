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

namespace
{
    // The device a name stands for on Windows ("CON" for "con.txt"), or empty.
    juce::String deviceNameOf (const juce::String& part)
    {
        static const juce::StringArray names = []
        {
            juce::StringArray list { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };

            // Windows takes the superscript digits one, two and three as digits here.
            for (const auto* prefix : { "COM", "LPT" })
            {
                for (int digit = 0; digit <= 9; ++digit)
                    list.add (juce::String (prefix) + juce::String (digit));

                for (const juce::juce_wchar superscript : { 0xb9, 0xb2, 0xb3 })
                    list.add (juce::String (prefix) + juce::String::charToString (superscript));
            }

            return list;
        }();

        // Windows reads "nul.txt" and "NUL ." as the device too.
        const auto base = part.upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd (" .");

        for (const auto& name : names)
            if (equalsIgnoringCase (base, name))
                return name;

        return {};
    }
}

bool isReservedDeviceName (const juce::String& part)
{
    return deviceNameOf (part).isNotEmpty();
}

juce::String whyNameIsRefused (const juce::String& name)
{
    if (name.isEmpty())
        return "it is empty";

    if (name.startsWithChar ('~'))
        return "it starts with \"~\"";

    if ((int) name.getNumBytesAsUTF8() > maximumNameBytes)
        return "it is too long";

    // Names Windows cannot hold: one rule on every system, so a bank made
    // here can be exported and imported anywhere.
    if (const auto device = deviceNameOf (name); device.isNotEmpty())
        return "Windows keeps \"" + device + "\" for a device";

    bool onlyDotsAndBlanks = true;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c == ':')
            return "it holds \"/\", \"\\\" or \":\"";

        if (isControlCharacter (c))
            return "it holds a control character";

        if (c != '.' && ! isBlank (c))
            onlyDotsAndBlanks = false;
    }

    if (onlyDotsAndBlanks)
        return "it is only dots and blanks";

    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return "it ends with a dot or a blank";

    return {};
}

juce::String whyFolderNameIsRefused (const juce::String& name)
{
    if (name == presetNames::allPresets || name == presetNames::favorites)
        return "the browser shows \"" + name + "\" as a list of its own";

    return whyNameIsRefused (name);
}

bool isSafePathName (const juce::String& name)
{
    return whyNameIsRefused (name).isEmpty();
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
