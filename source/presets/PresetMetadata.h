#pragma once

#include "PresetRecords.h"

namespace tavric
{
    // A preset's rating, tags and author live in a child of its settings
    // element ("PresetMetadata"; "OvaltrixPresetMetadata" and "Metadata" are
    // read too), or, in older files, in attributes of the root itself.

    // Never fails: a file that cannot be read gives rating 0 and empty texts.
    // Shares no state, so the scanner thread calls it too.
    PresetInfo readPresetMetadata (const juce::File& file);

    // Adds or updates the metadata child and replaces the file as a whole.
    // An error text, empty on success; on failure the file is left as it was.
    juce::String writePresetMetadata (const juce::File& file, const PresetInfo& info);

    // Sets the metadata on a preset's root element (the child found, or a new
    // "PresetMetadata" one), as writePresetMetadata does before it writes.
    void setPresetMetadata (juce::XmlElement& root, const PresetInfo& info);

    // The first child whose tag is one of the three, ignoring case.
    juce::XmlElement* findMetadataElement (const juce::XmlElement& root);

    // The attribute of exactly this name, else the first whose name matches
    // ignoring case, else empty.
    juce::String getAttributeAnyCase (const juce::XmlElement& element, const juce::String& name);

    // A rating text read as C's atol reads it, then kept within 0 to 5.
    int readRating (const juce::String& text);

    namespace metadataErrors
    {
        inline const char* const notValidXml = "Preset is not valid XML";
        inline const char* const couldNotWrite = "Could not write preset metadata";
        inline const char* const readOnly = "This preset file is read-only";
    }
}
