/*
 * Checks a path's file extension against the preset extension ignoring case, and tests or strips
 * characters that XML cannot carry; withXmlCharactersOnly returns the text as it is when the check
 * passes, and otherwise rebuilds it one character at a time.
 */
#include "PresetText.h"

namespace tavric
{
namespace
{
    using juce::juce_wchar;

    bool isXmlCharacter (juce_wchar c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff)
            || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }
}

bool hasPresetExtension (const juce::String& path)
{
    const auto fileName = fileNameOf (path);
    const auto lastDot = fileName.lastIndexOfChar ('.');
    // A name with no dot fails, and so does one ending in a dot, because the empty text after the
    // dot never matches the extension.
    return lastDot >= 0 && equalsIgnoringCase (fileName.substring (lastDot + 1), presetNames::presetExtension);
}

bool holdsOnlyXmlCharacters (const juce::String& text) noexcept
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isXmlCharacter (*p))
            return false;

    return true;
}

juce::String withXmlCharactersOnly (const juce::String& text)
{
    if (holdsOnlyXmlCharacters (text))
        return text;

    juce::String result;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isXmlCharacter (*p))
            result += juce::String::charToString (*p);

    return result;
}
}
