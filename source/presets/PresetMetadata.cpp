/*
 * Reads and writes a preset's rating, tags and author. readPresetMetadata parses the file and
 * looks for a metadata child by tag, ignoring case; it reads the child's attributes in any case,
 * else the root's older attributes. writePresetMetadata parses the same file, updates or adds the
 * child through setPresetMetadata, and checks that the new text parses again. It then hands the
 * text to replaceFile and turns the result into an error text.
 */
#include "PresetMetadata.h"

#include <cstring>

#include "PresetText.h"
#include "settings/FileReplacement.h"
#include "settings/SafeXmlReader.h"

namespace tavric
{
namespace
{
    const char* const writtenTag = "PresetMetadata";
    const char* const acceptedTags[] = { "OvaltrixPresetMetadata", "PresetMetadata", "Metadata" };

    // The whitespace of C's isspace: space, and tab through carriage return.
    bool isCSpace (juce::juce_wchar c)  { return c == ' ' || (c >= 9 && c <= 13); }
}

// Traces: "  +42x" gives 5, "3.9" gives 3, "-2" gives 0, and "" or "abc" gives 0.
int readRating (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (isCSpace (*p))
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // Anything from 6 up reads as 5; stop growing there so nothing overflows.
    int value = 0;

    // Capping at 6 keeps value * 10 + 9 at most 69.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + (int) (*p - '0'), 6);

    return negative ? 0 : juce::jmin (value, 5);
}

juce::XmlElement* findMetadataElement (const juce::XmlElement& root)
{
    // Children are visited in document order and each is tested against all tags, so the first
    // matching child wins, whatever its tag.
    for (auto* child : root.getChildIterator())
        for (auto* tag : acceptedTags)
            if (equalsIgnoringCase (child->getTagName(), tag))
                return child;

    return nullptr;
}

juce::String getAttributeAnyCase (const juce::XmlElement& element, const juce::String& name)
{
    // The exact name is tried first, so an exact match beats an earlier attribute that differs
    // only in case.
    if (element.hasAttribute (name))
        return element.getStringAttribute (name);

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (equalsIgnoringCase (element.getAttributeName (i), name))
            return element.getAttributeValue (i);

    return {};
}

PresetInfo readPresetMetadata (const juce::File& file)
{
    PresetInfo info;
    const auto root = SafeXmlReader::parseFile (file);

    // An unreadable or unparsable file keeps rating 0 and empty texts.
    if (root == nullptr)
        return info;

    juce::String ratingText;

    if (const auto* metadata = findMetadataElement (*root))
    {
        ratingText = getAttributeAnyCase (*metadata, "rating");
        info.tags = getAttributeAnyCase (*metadata, "tags");
        info.author = getAttributeAnyCase (*metadata, "author");
    }
    else
    {
        // The older root attributes are read by exact name only.
        ratingText = root->getStringAttribute ("presetRating");
        info.tags = root->getStringAttribute ("presetTags");
        info.author = root->getStringAttribute ("presetAuthor");
    }

    info.rating = readRating (ratingText);
    return info;
}

void setPresetMetadata (juce::XmlElement& root, const PresetInfo& info)
{
    auto* metadata = findMetadataElement (root);

    if (metadata == nullptr)
        metadata = root.createNewChildElement (writtenTag);

    // The rating is clamped and the texts filtered on write, so any PresetInfo gives attributes
    // the reader accepts.
    metadata->setAttribute ("rating", juce::jlimit (0, 5, info.rating));
    metadata->setAttribute ("tags", withXmlCharactersOnly (info.tags));
    metadata->setAttribute ("author", withXmlCharactersOnly (info.author));
}

juce::String writePresetMetadata (const juce::File& file, const PresetInfo& info)
{
    const auto root = SafeXmlReader::parseFile (file);

    if (root == nullptr)
        return metadataErrors::notValidXml;

    setPresetMetadata (*root, info);

    // Only a text that reads back (within the reader's size cap, for one)
    // may replace a preset that loads today.
    const auto text = root->toString (juce::XmlElement::TextFormat());

    if (SafeXmlReader::parse (text) == nullptr)
        return metadataErrors::couldNotWrite;

    // Written beside the preset under a name that is no preset, then swapped
    // in; a linked preset is written through its link, as the scanner lists it.
    const auto* utf8 = text.toRawUTF8();
    const auto result = replaceFile (file, utf8, std::strlen (utf8));

    // Read-only is reported apart from the other failures, so the user sees why.
    if (result == ReplaceResult::readOnly)
        return metadataErrors::readOnly;

    if (result != ReplaceResult::written)
        return metadataErrors::couldNotWrite;

    return {};
}
}
