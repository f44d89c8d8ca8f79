#pragma once

#include "PresetRecords.h"

#include <vector>

namespace tavric
{
// The configured preset roots and the rules that turn a path into a bank, a
// category and a preset key. A plain value: the scanner thread classifies on
// its own copy while the message thread keeps the original.
class PresetLocations
{
public:
    PresetLocations() = default;

    // Replaces the roots by the product's one folders location at this path
    // (none for an empty path).
    void setDefault (const juce::String& path);

    void add (const PresetLocation& location)            { locations.push_back (location); }
    void clear()                                         { locations.clear(); }

    bool isEmpty() const noexcept                        { return locations.empty(); }
    int size() const noexcept                            { return (int) locations.size(); }
    const PresetLocation& operator[] (int index) const   { return locations[(size_t) index]; }

    auto begin() const noexcept                          { return locations.begin(); }
    auto end() const noexcept                            { return locations.end(); }

    // The location that holds the path (the longest root wins), or -1.
    int findLocationIndex (const juce::String& path) const;
    const PresetLocation* findLocation (const juce::String& path) const;

    juce::String getRelativePath (const juce::String& path) const;
    juce::StringArray getRelativePathParts (const juce::String& path) const;
    juce::String getPresetKey (const juce::String& path) const;

    // Sets bank, category and editable from the entry's path.
    void classifyPreset (PresetEntry& entry) const;

    // Fills the record from its path; false when it is no bank or category
    // folder (a root, or a folder outside every root).
    bool classifyFolder (PresetFolder& folder) const;

    // For sorted folder paths: one record per bank and per bank/category.
    std::vector<PresetFolder> buildFolderList (const juce::StringArray& folderPaths) const;

    // First editable folders location, else first editable one, else -1.
    int getDefaultLocationIndex() const;

    // Tells a rescan whether the roots changed.
    juce::String getLocationsSignature() const;

private:
    std::vector<PresetLocation> locations;

    // The root of the last setDefault, for paths no location holds.
    juce::String defaultRoot;
};
}
